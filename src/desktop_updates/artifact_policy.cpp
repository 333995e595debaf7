/*
 * Decides whether an update package address may be used by comparing it with the endpoint's
 * address and rebuilding the one path allowed from the version and the platform suffix. The
 * helpers are pure string checks, and the first check that fails returns its code.
 */
#include "desktop_updates/artifact_policy.hpp"

#include <optional>
#include <string>

#include "common/url.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::fail;
using common::UrlParts;

std::optional<std::string_view> package_suffix(std::string_view target_key) {
  if (target_key == kTargetKey) return "linux-x86_64.app.tar.gz";
  if (target_key == "darwin-aarch64") return "macos-arm64.app.tar.gz";
  if (target_key == "windows-x86_64-nsis") return "windows-x64-setup.exe";
  if (target_key == "linux-x86_64-deb") return "linux-amd64.deb";
  return std::nullopt;
}

// Packages travel over HTTPS only: a plain-HTTP endpoint or artefact never matches, even itself.
bool same_https_origin(const std::optional<UrlParts>& a, const std::optional<UrlParts>& b) {
  if (!a || !b || a->scheme != "https" || b->scheme != "https") return false;
  // An address without a port takes its scheme's default, so an explicit default port and an
  // omitted one compare equal.
  auto port = [](const UrlParts& url) { return url.port ? url.port : common::default_port(url.scheme); };
  return a->host == b->host && port(*a) == port(*b);
}

}  // namespace

bool is_release_version(std::string_view version) {
  int groups = 0;
  std::size_t digits = 0;
  for (char c : version) {
    if (c == '.') {
      if (digits == 0) return false;
      ++groups;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  // Requires two dots and digits after the last one: "1.4.0" passes, while "1.4", "1..4", "1.4."
  // and the empty string do not.
  return groups == 2 && digits > 0;
}

common::Result<void, Code> check_update_artifact(std::string_view artifact_url, std::string_view endpoint_url,
                                                 std::string_view version, std::string_view target_key) {
  auto artifact = common::split_url(artifact_url);
  if (!same_https_origin(artifact, common::split_url(endpoint_url))) return fail(Code::untrusted_package);
  if (!is_release_version(version)) return fail(Code::invalid_manifest);
  auto suffix = package_suffix(target_key);
  if (!suffix) return fail(Code::unsupported);
  std::string expected = "/downloads/Nimbrel-";
  expected.append(version).append("-").append(*suffix);
  // artifact holds a value here, because the origin check fails on any address that does not
  // split. For 1.4.0 on this system, the path must end in "-1.4.0-linux-x86_64.app.tar.gz".
  if (artifact->path != expected) return fail(Code::untrusted_package);
  if (artifact->user || artifact->password || artifact->query || artifact->fragment) return fail(Code::untrusted_package);
  return {};
}

}  // namespace nimbrel::desktop_updates
