#include "private_logging/convert_legacy.hpp"

#include "common/crypto/passphrase.hpp"
#include "common/crypto/random.hpp"
#include "common/secure_memory.hpp"
#include "common/user_file.hpp"
#include "common/utf8.hpp"
#include "desktop/arguments.hpp"
#include "desktop/front_window.hpp"
#include "record_backup/legacy_history.hpp"

namespace nimbrel::private_logging {
namespace {

// The chosen file's text in wiped memory (it holds the user's session history), or the code.
common::Result<common::SecureString, common::Code> read_history(const std::filesystem::path& path) {
  // Only a regular file is read (a FIFO would block the task for ever), and at most one byte
  // past the largest backup.
  auto bytes = common::read_user_file(path, validation::kMaxBackupBytes);
  if (!bytes) {
    switch (bytes.error()) {
      case common::ReadFailure::cannot_open:
      case common::ReadFailure::not_regular: return common::fail(common::Code::failed);
      case common::ReadFailure::too_large:
      case common::ReadFailure::cannot_read: return common::fail(common::Code::invalid_data);
    }
  }
  if (!common::is_valid_utf8(*bytes)) return common::fail(common::Code::invalid_data);
  return std::move(bytes).value();
}

}  // namespace

desktop::Answer logging_convert_legacy(desktop::App& app, const desktop::Invoke& call) {
  auto secret = desktop::secret_string_arg(call, "secret");
  if (!secret) return common::fail(secret.error());
  if (call.window_label != "main" || !desktop::main_window_in_front(app.windows) ||
      !common::crypto::secret_acceptable(*secret)) {
    return common::fail(common::Code::denied);
  }
  const auto source = app.dialogs.choose_open(desktop::FileDialogRequest{
      .title = {}, .suggested_name = {}, .filters = {{"Legacy history backup", {"json"}}}});
  if (!source) return desktop::JsonText{"null"};
  auto text = read_history(*source);
  if (!text) return common::fail(text.error());
  auto exported = record_backup::convert_legacy_history(*text, *secret, common::crypto::system_random(),
                                                        [&app] { return app.system.now_ms(); });
  if (!exported) return common::fail(exported.error());
  return desktop::to_json_text(common::Json(*exported));
}

}  // namespace nimbrel::private_logging
