/*
 * Reads a tar stream one 512-byte header block at a time. next() first skips whatever the caller
 * left unread of the previous entry, then checks each header's magic and checksum. It folds pax
 * ('x', 'g') and GNU long-name ('L', 'K') headers into the entry that follows, and read_content
 * then hands out that entry's bytes. remaining_ and padding_ record what is still owed before the
 * next header, global pax records persist across entries, and any mismatch ends with
 * Code::invalid_package.
 */
#include "desktop_updates/tar_walk.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::fail;

// Headers and content are laid out in 512-byte blocks, and each entry's content is padded up to a
// whole block.
constexpr std::size_t kBlock = 512;
// Long names and pax records are held in memory; no real header needs more.
constexpr std::uint64_t kMaxExtendedSize = 1 << 20;

using Block = std::array<std::uint8_t, kBlock>;

// Callers pass only fixed header offsets that lie within the 512 bytes.
std::span<const std::uint8_t> field(const Block& block, std::size_t offset, std::size_t length) {
  return std::span<const std::uint8_t>(block).subspan(offset, length);
}

// A NUL-terminated (or full-width) text field.
std::string text_field(const Block& block, std::size_t offset, std::size_t length) {
  auto bytes = field(block, offset, length);
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

// Used to find the end-of-archive marker, which is two zero blocks in a row.
bool all_zero(const Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

bool checksum_matches(const Block& block) {
  auto stored = read_tar_number(field(block, 148, 8));
  if (!stored) return false;
  std::uint64_t sum = 0;
  // The checksum's own 8 bytes (148 to 155) count as spaces, so the sum matches the header as it
  // was before the checksum was stored; bytes are added unsigned.
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : block[i];
  return sum == *stored;
}

enum class Format { posix, gnu };

std::optional<Format> header_format(const Block& block) {
  auto magic = field(block, 257, 8);
  // POSIX ustar is "ustar", NUL, then version "00". The literal is split in two so the "\0" escape
  // cannot absorb the following zeros as octal digits.
  if (std::memcmp(magic.data(), "ustar\0" "00", 8) == 0) return Format::posix;
  // The old GNU form is "ustar", two spaces, then NUL.
  if (std::memcmp(magic.data(), "ustar  \0", 8) == 0) return Format::gnu;
  return std::nullopt;
}

EntryType entry_type(char flag) {
  switch (flag) {
    // Headers with a NUL type flag are regular files too.
    case '0': case '\0': return EntryType::regular;
    case '1': return EntryType::hard_link;
    case '2': return EntryType::symbolic_link;
    case '3': return EntryType::character_device;
    case '4': return EntryType::block_device;
    case '5': return EntryType::directory;
    case '6': return EntryType::fifo;
    case '7': return EntryType::contiguous;
    default: return EntryType::other;
  }
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // A conservative overflow guard: any value above 1844674407370955160 is refused before another
    // digit is appended.
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Pax records: "<length> <key>=<value>\n", the length counting the whole record.
bool parse_pax(std::span<const std::uint8_t> content, std::map<std::string, std::string>& records) {
  std::string_view rest(reinterpret_cast<const char*>(content.data()), content.size());
  while (!rest.empty()) {
    auto space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    auto length = decimal(rest.substr(0, space));
    // The length must exceed the digits plus the space by at least two and fit within what is
    // left. For example, in "11 path=ab\n" the space is at 2, the length is 11, and the record
    // becomes "path=ab\n".
    if (!length || *length <= space + 2 || *length > rest.size()) return false;
    std::string_view record = rest.substr(space + 1, *length - space - 1);
    rest.remove_prefix(*length);
    // The length check leaves at least two bytes in the record, so back() always has a byte to
    // read.
    if (record.back() != '\n') return false;
    record.remove_suffix(1);
    auto equals = record.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    // A repeated key overwrites the earlier value, both within one header and, for global records,
    // across headers.
    records[std::string(record.substr(0, equals))] = std::string(record.substr(equals + 1));
  }
  return true;
}

// A record with an empty value cancels the key (a global default included).
const std::string* record(const std::map<std::string, std::string>& local, const std::map<std::string, std::string>& global,
                          const std::string& key) {
  // A local record wins over a global one, and an empty value hides the key even when a global
  // value exists.
  if (auto it = local.find(key); it != local.end()) return it->second.empty() ? nullptr : &it->second;
  if (auto it = global.find(key); it != global.end()) return it->second.empty() ? nullptr : &it->second;
  return nullptr;
}

bool sparse(const std::map<std::string, std::string>& records) {
  // Keys are sorted, so the first key not below the prefix is the only one that can start with it.
  auto it = records.lower_bound("GNU.sparse.");
  return it != records.end() && it->first.starts_with("GNU.sparse.");
}

}  // namespace

std::optional<std::uint64_t> read_tar_number(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  // A set top bit marks GNU base-256; a set sign bit (negative) is refused.
  if (bytes[0] & 0x80) {
    // Base-256: the first byte's top bit marks it, its next bit is the sign.
    if (bytes[0] & 0x40) return std::nullopt;
    // The low six bits of the first byte are kept. For example, bytes 0x80, 0x01, 0x00 read as
    // 256.
    std::uint64_t value = bytes[0] & 0x3f;
    for (std::uint8_t b : bytes.subspan(1)) {
      // Refused once another 8-bit shift would push bits past 64.
      if (value > (UINT64_MAX >> 8)) return std::nullopt;
      value = (value << 8) | b;
    }
    return value;
  }
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  std::size_t first_digit = i;
  std::uint64_t value = 0;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '7'; ++i) {
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(bytes[i] - '0');
  }
  // At least one octal digit is required, so a field of only spaces or NULs is refused.
  if (i == first_digit) return std::nullopt;
  // After the digits only NUL or space may follow; for example, "0000644\0" reads as 420.
  for (; i < bytes.size(); ++i) {
    if (bytes[i] != 0 && bytes[i] != ' ') return std::nullopt;
  }
  return value;
}

common::Result<void, Code> TarWalker::read_exact(std::span<std::uint8_t> out) {
  auto got = source_.read(out);
  if (!got) return fail(got.error());
  if (*got != out.size()) return fail(Code::invalid_package);  // cut short
  return {};
}

common::Result<void, Code> TarWalker::skip_rest() {
  std::array<std::uint8_t, 16384> scratch;
  // A size near 2^64 (a pax "size" may say anything) would wrap the sum and skip nothing.
  if (remaining_ > UINT64_MAX - padding_) return fail(Code::invalid_package);
  std::uint64_t left = remaining_ + padding_;
  while (left > 0) {
    // The copy proceeds in chunks of at most 16384 bytes, so the scratch buffer stays on the stack
    // whatever the size.
    std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
    if (auto read = read_exact(std::span(scratch).first(chunk)); !read) return read;
    left -= chunk;
  }
  // Both counters are cleared only after everything has been skipped, so a failed skip leaves them
  // as they were.
  remaining_ = 0;
  padding_ = 0;
  return {};
}

common::Result<std::vector<std::uint8_t>, Code> TarWalker::read_extended(std::uint64_t size) {
  if (size > kMaxExtendedSize) return fail(Code::invalid_package);
  std::vector<std::uint8_t> content(static_cast<std::size_t>(size));
  if (auto read = read_exact(content); !read) return fail(read.error());
  // (512 - size % 512) % 512 gives 0 for an exact multiple. For example, size 600 needs 424
  // padding bytes and size 1024 needs none.
  std::uint64_t padding = (kBlock - size % kBlock) % kBlock;
  std::array<std::uint8_t, kBlock> scratch;
  if (auto read = read_exact(std::span(scratch).first(static_cast<std::size_t>(padding))); !read) return fail(read.error());
  return content;
}

common::Result<std::optional<TarEntry>, Code> TarWalker::next() {
  // Once the end marker has been read, every later call answers nullopt without reading.
  if (ended_) return std::optional<TarEntry>{};
  // Any content or padding the caller did not read is consumed here, so the stream lands on the
  // next header.
  if (auto skipped = skip_rest(); !skipped) return fail(skipped.error());

  std::map<std::string, std::string> local_records;
  std::optional<std::string> long_name;
  bool pending = false;  // an extended header waits for its entry
  // Only one 'x' header may come before a given entry.
  bool seen_local_pax = false;
  for (;;) {
    Block block;
    if (auto read = read_exact(block); !read) return fail(read.error());
    // A zero block must be followed by a second one, and no extended header may still be waiting.
    // The compressed stream must then also end cleanly.
    if (all_zero(block)) {
      if (auto read = read_exact(block); !read) return fail(read.error());
      if (!all_zero(block) || pending) return fail(Code::invalid_package);
      if (auto finished = source_.finish(); !finished) return fail(finished.error());
      ended_ = true;
      return std::optional<TarEntry>{};
    }
    auto format = header_format(block);
    if (!format || !checksum_matches(block)) return fail(Code::invalid_package);
    auto size = read_tar_number(field(block, 124, 12));
    if (!size) return fail(Code::invalid_package);
    char flag = static_cast<char>(block[156]);

    // These headers describe the entry that follows rather than being entries themselves, so the
    // loop reads on after them.
    if (flag == 'x' || flag == 'g' || flag == 'L' || flag == 'K') {
      auto content = read_extended(*size);
      if (!content) return fail(content.error());
      if (flag == 'x') {
        if (seen_local_pax || !parse_pax(*content, local_records)) return fail(Code::invalid_package);
        seen_local_pax = true;
        pending = true;
      } else if (flag == 'g') {
        // Global records merge into the walker's map and also apply to every later entry.
        if (!parse_pax(*content, global_records_)) return fail(Code::invalid_package);
      } else {
        // GNU long names end with a NUL that the size counts.
        if (content->empty() || content->back() != 0) return fail(Code::invalid_package);
        std::string name(content->begin(), content->end() - 1);
        if (name.find('\0') != std::string::npos) return fail(Code::invalid_package);
        // A 'K' name (link target) is checked but not kept; only 'L' sets the path, at most once
        // per entry.
        if (flag == 'L') {
          if (long_name) return fail(Code::invalid_package);
          long_name = std::move(name);
        }
        pending = true;
      }
      continue;
    }

    TarEntry entry;
    entry.type_flag = flag;
    entry.type = entry_type(flag);
    entry.mode = read_tar_number(field(block, 100, 8));
    entry.size = *size;
    // A pax "size" overrides the header's size and decides how much content follows.
    if (const std::string* pax_size = record(local_records, global_records_, "size")) {
      auto value = decimal(*pax_size);
      if (!value) return fail(Code::invalid_package);
      entry.size = *value;
    }
    // The path is taken in this order: pax "path", then a GNU long name, then the ustar prefix
    // joined to the name.
    if (const std::string* pax_path = record(local_records, global_records_, "path")) {
      entry.path = *pax_path;
    } else if (long_name) {
      entry.path = *long_name;
    } else {
      entry.path = text_field(block, 0, 100);
      if (*format == Format::posix) {
        std::string prefix = text_field(block, 345, 155);
        if (!prefix.empty()) entry.path = prefix + "/" + entry.path;
      }
    }
    if (entry.path.find('\0') != std::string::npos) return fail(Code::invalid_package);
    // Any GNU.sparse record, local or global, makes the entry "other", so its bytes are not taken
    // as plain content.
    if (sparse(local_records) || sparse(global_records_)) entry.type = EntryType::other;
    // These values let read_content stop at the entry's end and let the next call to next() skip
    // the rest.
    remaining_ = entry.size;
    padding_ = (kBlock - entry.size % kBlock) % kBlock;
    return std::optional<TarEntry>(std::move(entry));
  }
}

common::Result<std::size_t, Code> TarWalker::read_content(std::span<std::uint8_t> out) {
  // The request is capped at what the entry has left, so a read never crosses into padding or the
  // next header.
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
  if (want == 0) return std::size_t{0};
  if (auto read = read_exact(out.first(want)); !read) return fail(read.error());
  remaining_ -= want;
  return want;
}

}  // namespace nimbrel::desktop_updates
