#pragma once
// The checks of single items of the records document: sessions, entries and daily logs.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "common/secure_memory.hpp"

namespace nimbrel::logging {

enum class SessionList { daily, fasting };

// What the document rules need of a session that passed its own check; borrows the id text.
struct SessionFacts {
  SessionList list = SessionList::daily;
  std::string_view id;
  std::uint64_t started_at_ms = 0;
  bool recording = false;
  std::uint64_t ended_at_ms = 0;  // meaningful only when not recording
};

// The session check; none when the item fails it.
std::optional<SessionFacts> check_session(const common::SecretJson& item, SessionList list, std::uint64_t now_ms);

// The entry check, without the link to its session.
bool check_entry(const common::SecretJson& item, std::uint64_t now_ms);

// Texts already used by earlier items of the document; views into the document.
using TextSet = std::unordered_set<std::string_view>;

// The daily-log check; adds the log's date to `dates` and its id to `ids`, both of which must not
// hold them yet.
bool check_daily_log(const common::SecretJson& item, std::uint64_t now_ms, TextSet& dates, TextSet& ids);

}  // namespace nimbrel::logging
