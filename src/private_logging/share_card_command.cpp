/*
 * Handles the share-card command. Both arguments are decoded first, and the caller is then limited
 * to the main window while it is in front. The card is built before anything else happens. When
 * saving is asked for, the private tracker is locked before the save dialog opens, and the card is
 * written atomically to the chosen path.
 */
#include "private_logging/share_card_command.hpp"

#include "common/atomic_file.hpp"
#include "desktop/arguments.hpp"
#include "desktop/front_window.hpp"
#include "private_logging/invalidate.hpp"
#include "private_logging/share_card.hpp"
#include "private_logging/share_selection.hpp"

namespace nimbrel::private_logging {
namespace {

common::Result<bool> read_flag(const common::Json& value) {
  if (!value.is_boolean()) return common::fail("invalid type: " + std::string(value.type_name()) + ", expected a boolean");
  return value.get<bool>();
}

}  // namespace

desktop::Answer logging_share_card(desktop::App& app, const desktop::Invoke& call) {
  auto selection = desktop::decoded_arg<ShareSelection>(call, "selection", read_share_selection);
  if (!selection) return common::fail(selection.error());
  auto save = desktop::decoded_arg<bool>(call, "save", read_flag);
  if (!save) return common::fail(save.error());
  // Malformed arguments fail with their decoding reason even from another window; only well-formed
  // calls reach this check.
  if (call.window_label != "main" || !desktop::main_window_in_front(app.windows)) {
    return common::fail(common::Code::denied);
  }
  // Building the card before the dialog means an oversized duration fails without locking the
  // tracker or showing a dialog.
  auto card = share_card_svg(*selection);
  if (!card) return common::fail(card.error());
  if (!*save) return desktop::to_json_text(common::Json(*card));

  // The lock comes before the dialog, so cancelling or a failed write still leaves the tracker
  // locked.
  invalidate_private_logging(app);
  const auto target = app.dialogs.choose_save(desktop::FileDialogRequest{
      .title = {}, .suggested_name = "nimbrel-card.svg", .filters = {{"Share card image", {"svg"}}}});
  // A cancelled dialog answers JSON null rather than the card text.
  if (!target) return desktop::JsonText{"null"};
  if (!common::write_file_atomically(*target, *card)) return common::fail(common::Code::failed);
  return desktop::to_json_text(common::Json(*card));
}

}  // namespace nimbrel::private_logging
