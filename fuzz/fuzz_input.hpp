#pragma once
// What every fuzz target shares: the input as text, split into NUL-separated parts, and the fixed
// "now" the clock-dependent checks run at (so that a finding replays exactly).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nimbrel::fuzz {

// 2026-01-15T12:00:00Z: after every date in the seed documents.
inline constexpr std::uint64_t kNowMs = 1'768'478'400'000;

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first `count - 1` NUL bytes; missing parts are empty, the last part keeps
// any further NUL bytes.
inline std::vector<std::string_view> split_parts(std::string_view text, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const auto end = text.find('\0');
    if (end == std::string_view::npos) break;
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  parts.push_back(text);
  parts.resize(count);
  return parts;
}

}  // namespace nimbrel::fuzz
