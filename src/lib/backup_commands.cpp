#include "lib/backup_commands.hpp"

#include <string>

#include "common/atomic_file.hpp"
#include "common/user_file.hpp"
#include "common/utf8.hpp"
#include "desktop/arguments.hpp"
#include "validation/settings_backup.hpp"

namespace nimbrel::lib {
namespace {

desktop::FileDialogRequest backup_dialog(std::string suggested_name) {
  return desktop::FileDialogRequest{
      .title = {}, .suggested_name = std::move(suggested_name), .filters = {{"Clock backup", {"json"}}}};
}

}  // namespace

desktop::Answer save_backup(desktop::App& app, const desktop::Invoke& call) {
  auto contents = desktop::string_arg(call, "contents");
  if (!contents) return common::fail(contents.error());
  if (!validation::validate_settings_backup(*contents, [&app] { return app.system.now_ms(); })) {
    return common::fail(common::Code::invalid_data);
  }
  const auto target = app.dialogs.choose_save(backup_dialog("nimbrel-backup.json"));
  if (!target) return desktop::JsonText{"false"};
  // Never truncated in place: an existing backup stays whole until the new one is complete,
  // keeps its permissions, and a new one is private to the user.
  if (!common::write_file_atomically(*target, *contents)) return common::fail(common::Code::failed);
  return desktop::JsonText{"true"};
}

desktop::Answer read_backup(desktop::App& app, const desktop::Invoke&) {
  const auto source = app.dialogs.choose_open(backup_dialog({}));
  if (!source) return desktop::JsonText{"null"};
  const auto text = common::read_user_file(*source, validation::kMaxBackupBytes);
  if (!text && text.error() == common::ReadFailure::cannot_open) return common::fail(common::Code::failed);
  // A folder, FIFO or device opens but holds no backup; neither does an oversized file.
  if (!text || !common::is_valid_utf8(*text)) return common::fail(common::Code::invalid_data);
  return desktop::to_json_text(common::Json(std::string(text->begin(), text->end())));
}

}  // namespace nimbrel::lib
