/*
 * Hands out the pending export at most once and only while it is younger than
 * kPendingExportLifetime.
 */
#include "private_logging/pending_export.hpp"

#include <utility>

namespace nimbrel::private_logging {

std::optional<std::string> take_pending_export(logging_service::VaultState& state, std::string_view contents,
                                               logging_service::Uptime now) {
  // The export is removed before any check, so a mismatch or an expired export also clears it.
  auto pending = std::exchange(state.pending_export, std::nullopt);
  if (!pending || pending->text != contents) return std::nullopt;
  // A now earlier than made_at counts as age zero. For example, an export made at 100 s and
  // checked at 400 s is 300 s old and is refused.
  const auto age = now > pending->made_at ? now - pending->made_at : logging_service::Uptime::zero();
  if (age >= kPendingExportLifetime) return std::nullopt;
  return std::move(pending->text);
}

}  // namespace nimbrel::private_logging
