#include "lib/backup_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/atomic_file.hpp"
#include "common/utf8.hpp"
#include "desktop/arguments.hpp"
#include "validation/settings_backup.hpp"

namespace nimbrel::lib {
namespace {

desktop::FileDialogRequest backup_dialog(std::string suggested_name) {
  return desktop::FileDialogRequest{
      .title = {}, .suggested_name = std::move(suggested_name), .filters = {{"Clock backup", {"json"}}}};
}

// Reads at most `limit` bytes; nothing on a read error.
std::optional<std::string> read_up_to(int fd, std::size_t limit) {
  std::string bytes(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    const ssize_t got = ::read(fd, bytes.data() + filled, limit - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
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
  // Never truncated in place: an existing backup stays whole until the new one is complete.
  if (!common::write_file_atomically(*target, *contents)) return common::fail(common::Code::failed);
  return desktop::JsonText{"true"};
}

desktop::Answer read_backup(desktop::App& app, const desktop::Invoke&) {
  const auto source = app.dialogs.choose_open(backup_dialog({}));
  if (!source) return desktop::JsonText{"null"};
  const int fd = ::open(source->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return common::fail(common::Code::failed);
  // One byte past the limit tells an oversized file without reading it whole.
  const auto text = read_up_to(fd, validation::kMaxBackupBytes + 1);
  ::close(fd);
  if (!text || text->size() > validation::kMaxBackupBytes || !common::is_valid_utf8(*text)) {
    return common::fail(common::Code::invalid_data);
  }
  return desktop::to_json_text(common::Json(*text));
}

}  // namespace nimbrel::lib
