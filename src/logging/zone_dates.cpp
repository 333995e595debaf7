#include <date/tz.h>

#include <exception>

#include "common/zones.hpp"
#include "logging/record_values.hpp"
#include "logging/records.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::logging {
namespace {

constexpr std::string_view kFirstLogDate = "1970-01-01";
constexpr std::string_view kLastLogDate = "2099-12-31";
// Last millisecond of 9999-12-31 UTC: later instants have no four-digit calendar date.
constexpr std::uint64_t kLastDatedMs = 253'402'300'799'999;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

bool valid_zone_name(const SecretJson& value) {
  const auto text = read_text(&value);
  return text && validation::is_document_zone(*text);
}

std::optional<std::chrono::year_month_day> parse_log_date(std::string_view text) {
  if (text.size() != kFirstLogDate.size() || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  // In this fixed form, byte order is date order.
  if (text < kFirstLogDate || text > kLastLogDate) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{digits(text, 0, 4)},
                                         std::chrono::month{static_cast<unsigned>(digits(text, 5, 2))},
                                         std::chrono::day{static_cast<unsigned>(digits(text, 8, 2))}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::optional<std::chrono::year_month_day> local_date_at(std::uint64_t epoch_ms, std::string_view zone) {
  // The generated table decides which names exist; the system library also knows "localtime".
  if (!common::is_zone_name(zone) || epoch_ms > kLastDatedMs) return std::nullopt;
  try {
    const date::time_zone* found = date::locate_zone(zone);
    const date::sys_seconds instant{std::chrono::seconds{static_cast<std::int64_t>(epoch_ms / 1000)}};
    const auto local = instant + found->get_info(instant).offset;
    const auto day = std::chrono::floor<std::chrono::days>(local.time_since_epoch());
    return std::chrono::year_month_day{std::chrono::sys_days{day}};
  } catch (const std::exception&) {
    // A name the system database lacks, or no readable database at all.
    return std::nullopt;
  }
}

}  // namespace nimbrel::logging
