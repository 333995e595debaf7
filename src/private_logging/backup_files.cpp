/*
 * Carries out the two commands that move an encrypted export between the page and a user-chosen
 * file. Both commands share the ".nblog" dialog filter and the front-window check. Reading caps
 * the file size and checks the container before returning it as Base64. Saving consumes the
 * tracker's pending export under its lock before it decodes anything or shows the dialog.
 */
#include "private_logging/backup_files.hpp"

#include <chrono>
#include <string>

#include "common/atomic_file.hpp"
#include "common/crypto/base64.hpp"
#include "common/user_file.hpp"
#include "desktop/arguments.hpp"
#include "desktop/front_window.hpp"
#include "logging_service/private_logging.hpp"
#include "private_logging/pending_export.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::private_logging {
namespace {

namespace ls = logging_service;

desktop::FileDialogRequest logs_dialog(std::string suggested_name) {
  return desktop::FileDialogRequest{
      .title = {}, .suggested_name = std::move(suggested_name), .filters = {{"Encrypted logs", {"nblog"}}}};
}

bool caller_in_front(desktop::App& app, const desktop::Invoke& call) {
  // The call must come from the window labelled "main", and that window must be in front.
  return call.window_label == "main" && desktop::main_window_in_front(app.windows);
}

// The pending export taken under the tracker's lock, or the code that refuses the save.
common::Result<void, common::Code> take_export(desktop::App& app, std::string_view contents) {
  // The checks run in order: a missing state or a poisoned lock gives failed, an unavailable
  // tracker gives unavailable, and a text mismatch or an expired export gives denied.
  auto tracker = app.states.get<ls::PrivateLogging>();
  if (!tracker) return common::fail(common::Code::failed);
  auto guard = tracker->state.lock();
  if (!guard) return common::fail(common::Code::failed);
  if (!**guard) return common::fail(common::Code::unavailable);
  const ls::Uptime now = std::chrono::milliseconds(app.system.uptime_ms());
  if (!take_pending_export(***guard, contents, now)) return common::fail(common::Code::denied);
  return {};
}

}  // namespace

desktop::Answer logging_read_backup(desktop::App& app, const desktop::Invoke& call) {
  if (!caller_in_front(app, call)) return common::fail(common::Code::denied);
  const auto source = app.dialogs.choose_open(logs_dialog({}));
  // A cancelled dialog answers JSON null, not an error.
  if (!source) return desktop::JsonText{"null"};
  // A FIFO or device would block the task for ever: only a regular file is read, and at most
  // one byte past the largest container.
  auto bytes = common::read_user_file(*source, record_backup::kMaxContainerBytes);
  if (!bytes) {
    const bool oversized = bytes.error() == common::ReadFailure::too_large;
    // A file over the cap gives invalid_data; any other read failure gives failed.
    return common::fail(oversized ? common::Code::invalid_data : common::Code::failed);
  }
  const std::span<const unsigned char> container(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  // Only the structure is checked: the container stays encrypted and is passed on as Base64.
  if (auto checked = record_backup::check_export_container(container); !checked) return common::fail(checked.error());
  return desktop::to_json_text(common::Json(common::crypto::base64_encode(container)));
}

desktop::Answer logging_save_backup(desktop::App& app, const desktop::Invoke& call) {
  auto contents = desktop::string_arg(call, "contents");
  // A missing or malformed argument is reported before the front-window check.
  if (!contents) return common::fail(contents.error());
  if (!caller_in_front(app, call)) return common::fail(common::Code::denied);
  // The size cap applies before the text is compared with the pending export.
  if (contents->size() > record_backup::kMaxBase64Chars) return common::fail(common::Code::invalid_data);
  // The pending export is used up here, so a later decode failure or a cancelled dialog still
  // leaves nothing to save; a second save of the same text is denied.
  if (auto taken = take_export(app, *contents); !taken) return common::fail(taken.error());

  auto container = record_backup::decode_log_export(*contents);
  if (!container) return common::fail(container.error());
  const auto target = app.dialogs.choose_save(logs_dialog("nimbrel-logs.nblog"));
  if (!target) return desktop::JsonText{"false"};
  const std::string_view bytes(reinterpret_cast<const char*>(container->data()), container->size());
  if (!common::write_file_atomically(*target, bytes)) return common::fail(common::Code::failed);
  return desktop::JsonText{"true"};
}

}  // namespace nimbrel::private_logging
