#pragma once
// The one walk over a package that both the check and the unpacking use, so that nothing the
// check refuses can be unpacked: every entry passes the bundle's rules (count, unique path, plain
// components under "Nimbrel.app", file or folder only, no set-id or sticky bit, size total), and
// the Info.plist is read and parsed where it stands.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "desktop_updates/property_list.hpp"
#include "desktop_updates/tar_walk.hpp"

namespace nimbrel::desktop_updates {

inline constexpr std::uint64_t kMaxTotalEntrySize = 268'435'456;
inline constexpr std::size_t kMaxEntries = 4096;
// What an archive holds beside its entries' content: a header block and less than a block of
// padding per entry (4 MiB for the most entries), plus 4 MiB for long names, pax records, the end
// blocks and the zeros an archiver pads its last record with.
inline constexpr std::uint64_t kMaxArchiveOverhead = kMaxEntries * 2 * 512 + 4 * 1024 * 1024;
// The decompressed stream is read through this cap: an archive within the entry limits whose
// headers stay within that allowance is read whole; one that goes on past the cap reads as cut
// short (invalid-package), its entries' sizes having been judged before (too-large).
inline constexpr std::uint64_t kMaxDecompressedBytes = kMaxTotalEntrySize + kMaxArchiveOverhead;
inline constexpr std::uint64_t kMaxInfoPlistSize = 65'536;
inline constexpr std::string_view kBundleRoot = "Nimbrel.app";
inline constexpr std::string_view kInfoPlistPath = "Nimbrel.app/Contents/Info.plist";
inline constexpr std::string_view kExecutablePath = "Nimbrel.app/Contents/MacOS/nimbrel-desktop";

struct BundleEntry {
  std::vector<std::string> components;  // the path's plain names, "Nimbrel.app" first
  bool directory = false;
  bool executable = false;  // any execute bit in the archive's mode
  std::uint64_t size = 0;
  // The Info.plist's content, read already; any other file's content is read through the walker.
  std::optional<std::span<const std::uint8_t>> held_content;
};

struct BundleOutcome {
  std::optional<PropertyListTop> info;  // the parsed Info.plist, when there was one
  bool executable_present = false;
};

// Called for each accepted entry in archive order; it may read the entry's content from `walker`.
using BundleVisitor = std::function<common::Result<void, common::Code>(const BundleEntry&, TarWalker& walker)>;

// Walks the whole package; the first violation answers "invalid-package" or "too-large".
common::Result<BundleOutcome, common::Code> walk_bundle(std::span<const std::uint8_t> package, const BundleVisitor& visit);

// The checks after the last entry: Info.plist present with the bundle's identifier, executable
// name and (when given) the release version as strings, and the executable present.
common::Result<void, common::Code> check_bundle_outcome(const BundleOutcome& outcome, std::optional<std::string_view> version);

}  // namespace nimbrel::desktop_updates
