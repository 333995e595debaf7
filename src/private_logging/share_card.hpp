#pragma once
// The share card: a square SVG image with a clock symbol, a fixed sentence and, when given, a
// self-reported duration. It carries no tracker records.
#include <cstdint>
#include <optional>
#include <string>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::private_logging {

// The last millisecond of 2099 as a duration: no recorded session can last longer.
inline constexpr std::uint64_t kMaxShareDurationMs = 4'102'444'799'999;

struct ShareSelection {
  std::optional<std::uint64_t> duration_ms;  // none: the card shows no duration

  bool operator==(const ShareSelection&) const = default;
};

// The card's SVG text; a duration over `kMaxShareDurationMs` is "invalid-data".
common::Result<std::string, common::Code> share_card_svg(const ShareSelection& selection);

}  // namespace nimbrel::private_logging
