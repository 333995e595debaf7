/*
 * Streams a gzip-compressed tar package through GzipReader and TarWalker, judging each entry
 * against the bundle's rules before any visitor sees it, then judges what the walk gathered.
 * walk_bundle keeps two pieces of state across entries: the set of normalised paths seen so far
 * and a running total of entry sizes. The Info.plist's content is read and parsed inside the walk,
 * so the visitor receives it already held. check_bundle_outcome works only on what a completed
 * walk returns, so callers walk first and check after.
 */
#include "desktop_updates/bundle_walk.hpp"

#include <set>

#include "desktop_updates/gzip_reader.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::fail;

// Any of these bits in an entry's mode refuses the entry, whatever its type.
constexpr std::uint64_t kSpecialBits = 07000;  // set user id, set group id, sticky
constexpr std::uint64_t kExecuteBits = 0111;

// The path's plain names; nullopt for an empty or absolute path, a leading "." component or any
// "..". Repeated slashes, a trailing slash and inner "." components drop out.
std::optional<std::vector<std::string>> plain_components(std::string_view path) {
  // An empty path names nothing, and an absolute one would not stay under the folder it is
  // unpacked into.
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::vector<std::string> components;
  bool first = true;
  // Example: "a//b/./c/" yields the names a, b and c, since empty names from doubled or trailing
  // slashes and inner "." are dropped.
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    // When no slash remains, the whole rest is the last name and the loop ends after it.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name == "..") return std::nullopt;
    if (name == ".") {
      // first is true only for the first name, so "./a" is refused while "a/./b" keeps a and b.
      if (first) return std::nullopt;
    } else if (!name.empty()) {
      components.emplace_back(name);
    }
    first = false;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

// Rebuilds the normalised path, so that differently spelled paths for one entry compare equal in
// the seen set and against the fixed Info.plist and executable paths.
std::string joined(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& name : components) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// Reads exactly `size` bytes of the current entry; a read that returns zero before the buffer is
// full means the content stopped early, answered as invalid-package.
common::Result<std::vector<std::uint8_t>, Code> read_all(TarWalker& walker, std::uint64_t size) {
  // The only caller bounds size first (the 64 KiB Info.plist cap), so this allocation stays small.
  std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
  std::size_t filled = 0;
  while (filled < content.size()) {
    auto got = walker.read_content(std::span(content).subspan(filled));
    if (!got) return fail(got.error());
    if (*got == 0) return fail(Code::invalid_package);
    filled += *got;
  }
  return content;
}

}  // namespace

common::Result<BundleOutcome, Code> walk_bundle(std::span<const std::uint8_t> package, const BundleVisitor& visit) {
  // Decompression stops at kMaxDecompressedBytes, so an archive beyond the entry and overhead
  // allowances reads as cut short.
  GzipReader stream(package, kMaxDecompressedBytes);
  TarWalker walker(stream);
  BundleOutcome outcome;
  std::set<std::string> seen;
  std::uint64_t total = 0;
  for (;;) {
    auto next = walker.next();
    if (!next) return fail(next.error());
    // A clean end of archive returns what was gathered; the whole-bundle checks come later, in
    // check_bundle_outcome.
    if (!*next) return outcome;
    const TarEntry& entry = **next;

    // Counted before inserting: with 4096 paths already seen, the 4097th entry is refused.
    if (seen.size() >= kMaxEntries) return fail(Code::invalid_package);
    auto components = plain_components(entry.path);
    if (!components) return fail(Code::invalid_package);
    std::string key = joined(*components);
    // Duplicates compare after normalising, so "x/y" followed by "x//y/" is refused as the same
    // entry.
    if (!seen.insert(key).second) return fail(Code::invalid_package);
    const std::string& root = components->front();
    // Every entry must sit under the bundle root, the root folder itself included.
    if (root != kBundleRoot) return fail(Code::invalid_package);
    if (entry.type != EntryType::regular && entry.type != EntryType::directory) return fail(Code::invalid_package);
    // An entry with no mode is refused, as is any set-id or sticky bit.
    if (!entry.mode || (*entry.mode & kSpecialBits) != 0) return fail(Code::invalid_package);
    // Subtracting rather than adding keeps the test free of overflow: with total at 268,435,000,
    // an entry of 457 bytes exceeds the remaining 456 and answers too-large.
    if (entry.size > kMaxTotalEntrySize - total) return fail(Code::too_large);
    total += entry.size;

    // components is moved here; key, built earlier, stays available for the path comparisons
    // below.
    BundleEntry accepted{.components = std::move(*components),
                         .directory = entry.type == EntryType::directory,
                         .executable = (*entry.mode & kExecuteBits) != 0,
                         .size = entry.size};
    // Declared per entry so it outlives the visit call below, where held_content's span still
    // points into it.
    std::vector<std::uint8_t> info_content;
    if (key == kInfoPlistPath) {
      // Checked before reading, so read_all never allocates more than 64 KiB.
      if (entry.size > kMaxInfoPlistSize) return fail(Code::invalid_package);
      auto content = read_all(walker, entry.size);
      if (!content) return fail(content.error());
      info_content = std::move(*content);
      // The seen set refuses a repeated path, so outcome.info is written at most once per walk.
      outcome.info = read_property_list(info_content);
      if (!outcome.info) return fail(Code::invalid_package);
      accepted.held_content = std::span<const std::uint8_t>(info_content);
    }
    // Only a regular file can be the program that runs.
    if (key == kExecutablePath && !accepted.directory && accepted.size > 0 && accepted.executable) {
      // The flag is never cleared, so one matching entry anywhere in the archive satisfies the
      // final check.
      outcome.executable_present = true;
    }
    // The visitor sees only entries that passed every rule above, so an unpacker using this walk
    // writes nothing the check refuses; the visitor's first failure ends the walk with its code.
    if (auto visited = visit(accepted, walker); !visited) return fail(visited.error());
  }
}

common::Result<void, Code> check_bundle_outcome(const BundleOutcome& outcome, std::optional<std::string_view> version) {
  // Missing parsed plist, an unset dictionary flag or no executable entry each answer
  // invalid-package.
  if (!outcome.info || !outcome.info->dictionary || !outcome.executable_present) return fail(Code::invalid_package);
  const auto& strings = outcome.info->strings;
  // Looks a key up among the plist's strings; null when the key is not there.
  auto value = [&](const char* key) -> const std::string* {
    auto it = strings.find(key);
    return it == strings.end() ? nullptr : &it->second;
  };
  const std::string* identifier = value("CFBundleIdentifier");
  const std::string* short_version = value("CFBundleShortVersionString");
  const std::string* executable = value("CFBundleExecutable");
  if (!identifier || *identifier != "app.nimbrel.desktop") return fail(Code::invalid_package);
  // With no version given, any present short-version string passes; with one, the match is exact,
  // so "1.2" and "1.2.0" differ.
  if (!short_version || (version && *short_version != *version)) return fail(Code::invalid_package);
  if (!executable || *executable != "nimbrel-desktop") return fail(Code::invalid_package);
  return {};
}

}  // namespace nimbrel::desktop_updates
