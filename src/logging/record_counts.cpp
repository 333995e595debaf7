/*
 * Counts the items of a records document and detects a session that is still recording.
 */
#include "logging/record_values.hpp"
#include "logging/retention.hpp"

namespace nimbrel::logging {

std::size_t record_count(const SecretJson& records) {
  // Counts all four lists, the daily logs included.
  return records["dailySessions"].size() + records["fastingSessions"].size() + records["entries"].size() +
         records["dailyLogs"].size();
}

bool has_recording_session(const SecretJson& records) {
  for (const char* list : {"dailySessions", "fastingSessions"}) {
    // A session in either list whose status is "recording" makes this true; entries and daily logs
    // are not checked.
    for (const auto& session : records[list]) {
      if (is_text(member(session, "status"), "recording")) return true;
    }
  }
  return false;
}

}  // namespace nimbrel::logging
