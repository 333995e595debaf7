/*
 * Writes a TrackerResponse as compact JSON text into wiped memory, building it piece by piece so
 * the keys keep a fixed order and optional fields are written as null or left out.
 */
#include "logging_service/tracker_response.hpp"

#include <string>
#include <string_view>

#include "common/json_reader.hpp"

namespace nimbrel::logging_service {
namespace {

std::string_view state_text(TrackerState state) {
  switch (state) {
    case TrackerState::off: return "off";
    case TrackerState::locked: return "locked";
    case TrackerState::unlocked: return "unlocked";
  }
  // Reached only for a value outside the three enumerators, which then reads as off.
  return "off";
}

// A JSON string; stray bytes (a revision altered outside the program) become U+FFFD instead of
// throwing while the answer is written.
void append_string(common::SecureString& out, std::string_view text) {
  // Indent -1 gives compact output, and false keeps non-ASCII characters as they are instead of
  // escaping them.
  const std::string quoted = common::Json(text).dump(-1, ' ', false, common::Json::error_handler_t::replace);
  out.append(quoted.data(), quoted.size());
}

void append_number(common::SecureString& out, std::size_t value) {
  const std::string digits = std::to_string(value);
  out.append(digits.data(), digits.size());
}

// Fields in a fixed order: token, sessions, entries, expired, active; the counts are written as
// bare decimal numbers.
void append_preview(common::SecureString& out, const RestorePreview& preview) {
  out += "{\"token\":";
  append_string(out, preview.token);
  out += ",\"sessions\":";
  append_number(out, preview.sessions);
  out += ",\"entries\":";
  append_number(out, preview.entries);
  out += ",\"expired\":";
  append_number(out, preview.expired);
  out += ",\"active\":";
  out += preview.active ? "true" : "false";
  out += "}";
}

}  // namespace

common::SecureString write_tracker_response(const TrackerResponse& response) {
  common::SecureString out = "{\"state\":";
  append_string(out, state_text(response.state));
  out += ",\"revision\":";
  append_string(out, response.revision);
  out += ",\"records\":";
  if (response.records) {
    out += common::dump_secret(*response.records);
  } else {
    out += "null";
  }
  out += ",\"lease\":";
  if (response.lease) {
    append_string(out, *response.lease);
  } else {
    out += "null";
  }
  // An answer without backup or preview ends right after lease, in the shape
  // {"state":"off","revision":...,"records":null,"lease":null}.
  if (response.backup) {
    out += ",\"backup\":";
    append_string(out, *response.backup);
  }
  if (response.preview) {
    out += ",\"preview\":";
    append_preview(out, *response.preview);
  }
  out += "}";
  return out;
}

}  // namespace nimbrel::logging_service
