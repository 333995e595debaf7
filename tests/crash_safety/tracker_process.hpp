#pragma once
// The tracker of one start of the shell, driven through `logging_request` as the page drives it:
// the steps a crash child takes before and during its write, and what the next start finds.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "crash_safety/shell_process.hpp"
#include "logging/record_documents.hpp"

namespace nimbrel::testing {

inline constexpr const char* kSecret = "correct horse battery staple";
inline constexpr const char* kOtherSecret = "a different passphrase, just as long";

inline ShellReply tracker(ShellApp& shell, const common::Json& request) {
  return shell_call(shell, "logging_request", {{"request", json_text(request.dump())}});
}

// Records whose one weight entry (recent, so retention keeps it) carries the generation in its id
// (no entry: generation 0).
inline common::Json records_at(std::int64_t generation) {
  common::Json records = common::Json::parse(
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":[]})");
  if (generation > 0) {
    records["entries"].push_back(
        common::Json::parse(weight_entry(record_id(static_cast<unsigned>(generation)), kShellNow - kDayMs).dump()));
  }
  return records;
}

template <class Document>
std::int64_t generation_of_records(const Document& records) {
  if (records.at("entries").empty()) return 0;
  return std::stoll(records.at("entries").at(0).at("id").template get<std::string>().substr(24));
}

// An open session as the page holds it, or why there is none.
struct Unlocked {
  std::string revision, lease;
  std::int64_t generation = -1;
  std::string failure;
};

inline Unlocked unlocked_from(const ShellReply& reply, const std::string& step) {
  if (!reply.ok()) return {.failure = step + ": " + reply.text};
  if (reply.value->at("state") != "unlocked") return {.failure = step + ": " + reply.text};
  return {reply.value->at("revision").get<std::string>(), reply.value->at("lease").get<std::string>(),
          generation_of_records(reply.value->at("records")), ""};
}

// Unlocks the tracker of a fresh start, as the page does: status, then the passphrase.
inline Unlocked unlock(ShellApp& shell, const std::string& secret = kSecret) {
  const auto status = tracker(shell, {{"op", "status"}});
  if (!status.ok() || status.value->at("state") != "locked") return {.failure = "status: " + status.text};
  return unlocked_from(
      tracker(shell, {{"op", "unlock"}, {"expected", status.value->at("revision")}, {"secret", secret}}), "unlock");
}

// Enrols a tracker that is off with `kSecret`: its records at generation 0.
inline Unlocked enroll(ShellApp& shell) {
  const auto status = tracker(shell, {{"op", "status"}});
  if (!status.ok() || status.value->at("state") != "off") return {.failure = "status: " + status.text};
  return unlocked_from(tracker(shell, {{"op", "enroll"},
                                       {"expected", status.value->at("revision")},
                                       {"secret", kSecret},
                                       {"consent", true}}),
                       "enroll");
}

// Enrols the tracker of the folder; it is locked by the end of that start.
inline void enroll(const std::filesystem::path& folder) {
  auto shell = start_shell(folder);
  ASSERT_TRUE(shell);
  ASSERT_EQ(enroll(*shell).failure, "");
}

// Saves the records of `generation` in the open session.
inline Unlocked save(ShellApp& shell, const Unlocked& session, std::int64_t generation) {
  Unlocked saved = unlocked_from(tracker(shell, {{"op", "save"},
                                                 {"expected", session.revision},
                                                 {"lease", session.lease},
                                                 {"records", records_at(generation)}}),
                                 "save");
  if (saved.failure.empty()) saved.lease = session.lease;
  return saved;
}

// What the next start finds: the tracker off, or locked and opened by one of the passphrases,
// tried in order (each wrong one answers "authentication" and changes nothing).
struct NextStart {
  bool off = false;
  int opened_by = -1;  // the index of the passphrase that opened it
  std::int64_t generation = -1;
  std::string failure;  // neither off nor opened by any of them
};

inline NextStart next_start(const std::filesystem::path& folder, std::initializer_list<std::string> secrets) {
  auto shell = start_shell(folder);
  if (!shell) return {.failure = "the shell did not build"};
  const auto status = tracker(*shell, {{"op", "status"}});
  if (!status.ok()) return {.failure = "status: " + status.text};
  if (status.value->at("state") == "off") return {.off = true};
  std::string failure = "no passphrase opens it";
  int index = 0;
  for (const std::string& secret : secrets) {
    const Unlocked opened = unlock(*shell, secret);
    if (opened.failure.empty()) return {.opened_by = index, .generation = opened.generation};
    failure += "; " + opened.failure;
    ++index;
  }
  return {.failure = failure};
}

}  // namespace nimbrel::testing
