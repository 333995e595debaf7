#include "desktop_updates/bundle_policy.hpp"

#include "desktop_updates/bundle_walk.hpp"

namespace nimbrel::desktop_updates {

common::Result<void, common::Code> verify_update_bundle(std::span<const std::uint8_t> package, std::string_view version) {
  // The walker skips whatever content the visitor leaves unread.
  auto outcome = walk_bundle(package, [](const BundleEntry&, TarWalker&) { return common::Result<void, common::Code>{}; });
  if (!outcome) return common::fail(outcome.error());
  return check_bundle_outcome(*outcome, version);
}

}  // namespace nimbrel::desktop_updates
