/*
 * Tests logging_convert_legacy, which reads a legacy settings-and-history backup chosen in the
 * open dialog and returns a backup that the tracker's preview-restore and restore requests accept
 * under the given secret. ConvertLegacy writes the file, points the fake dialog at it and calls
 * the command. backup builds the legacy JSON, and two_sessions gives two ended sessions that do
 * not overlap, placed relative to the fake wall clock. Each refusal case changes one thing in a
 * document that otherwise converts.
 */
#include "private_logging/convert_legacy.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fakes/files.hpp"
#include "private_logging/tracker_app.hpp"
#include "validation/clock_documents.hpp"
#include "validation/settings_backup.hpp"

namespace nimbrel::private_logging::testing {
namespace {

using nimbrel::testing::put_file;
using nimbrel::testing::session;
using nimbrel::testing::uuid_for;

constexpr const char* kTemporary = "temporary passphrase";

class ConvertLegacy : public TrackerApp {
 protected:
  std::uint64_t now() const { return fake.system.wall_ms; }

  Json backup(std::string kind, std::optional<Json> sessions) const {
    Json settings = nimbrel::testing::valid_preferences();
    // The legacy settings lack schemaVersion and storage, so both are removed from the current
    // preferences.
    settings.erase("schemaVersion");
    settings.erase("storage");
    Json text = {{"format", "nimbrel-backup"}, {"schemaVersion", 1u}, {"createdAtMs", now()},
                 {"settings", settings},       {"kind", kind}};
    if (sessions) text["sessions"] = *sessions;
    return text;
  }

  Json two_sessions() const {
    // Session 1 runs from now - 90,000,000 to now - 60,000,000 ms and session 2 from now -
    // 9,000,000 to now - 1,000, so both are ended and apart.
    return Json::array({session(uuid_for(1), now() - 90'000'000, now() - 60'000'000),
                        session(uuid_for(2), now() - 9'000'000, now() - 1'000)});
  }

  Reply convert(const std::string& file_text, const char* secret = kTemporary) {
    const auto path = folder.path() / "history.json";
    put_file(path, file_text);
    fake.dialogs.open_answer = path;
    return call(logging_convert_legacy, "logging_convert_legacy", {{"secret", secret}});
  }
};

TEST_F(ConvertLegacy, AHistoryBackupPreviewsAndRestoresItsSessions) {
  auto converted = convert(backup("settings-and-history", two_sessions()).dump(2));
  ASSERT_TRUE(converted.value) << converted.rejected.value_or("");
  ASSERT_EQ(fake.dialogs.requests.size(), 1u);
  EXPECT_EQ(fake.dialogs.requests[0].filters[0].name, "Legacy history backup");

  auto [lease, revision] = enrolled();
  auto preview = request({{"op", "preview-restore"}, {"expected", revision}, {"lease", lease},
                          {"secret", kTemporary}, {"backup", *converted.value}});
  ASSERT_TRUE(preview.value) << preview.rejected.value_or("");
  EXPECT_EQ(preview.value->at("preview").at("sessions"), 2);
  auto restored = request({{"op", "restore"}, {"expected", revision}, {"lease", lease},
                           {"token", preview.value->at("preview").at("token")}});
  ASSERT_TRUE(restored.value) << restored.rejected.value_or("");
  EXPECT_EQ(restored.value->at("records").at("dailySessions").size(), 2u);
  // Restored sessions keep their legacy ids and order.
  EXPECT_EQ(restored.value->at("records").at("dailySessions")[0].at("id"), uuid_for(1));
}

TEST_F(ConvertLegacy, EachRefusal) {
  Json overlapping = two_sessions();
  // now - 70,000,000 is before session 1 ends at now - 60,000,000, so the two overlap.
  overlapping[1]["startedAt"] = now() - 70'000'000;
  Json open = two_sessions();
  open[1]["endedAt"] = nullptr;
  std::string oversized = backup("settings-and-history", Json::array()).dump();
  // Trailing spaces keep the JSON valid, so only the size, kMaxBackupBytes + 1, refuses it.
  oversized.resize(validation::kMaxBackupBytes + 1, ' ');
  std::string cut = backup("settings-and-history", Json::array()).dump();
  cut.resize(validation::kMaxBackupBytes - 1, ' ');
  // kMaxBackupBytes - 1 bytes plus this one is exactly the limit, so only the broken UTF-8 can
  // refuse it.
  cut += "\xC3";  // half of a two-byte character at the end
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"a plain settings backup", backup("settings", std::nullopt).dump()},
      {"no sessions member", backup("settings-and-history", std::nullopt).dump()},
      {"overlapping sessions", backup("settings-and-history", overlapping).dump()},
      {"a session not ended", backup("settings-and-history", open).dump()},
      {"not JSON", "history"},
      {"over 1 MiB", oversized},
      {"cut inside a character", cut},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.text).rejected, "invalid-data") << c.name;
  // The same document with an empty session list converts, so each refusal above comes from its
  // one change.
  EXPECT_TRUE(convert(backup("settings-and-history", Json::array()).dump()).value);
}

TEST_F(ConvertLegacy, AShortPassphraseIsDeniedBeforeAnyDialog) {
  // An 11-character secret is denied; the next call uses kTemporary, so the hidden window alone
  // causes that denial.
  EXPECT_EQ(convert("{}", "eleven char").rejected, "denied");
  fake.windows.main->visible = false;
  EXPECT_EQ(convert("{}").rejected, "denied");
  // Both checks run before the open dialog, so no request is recorded.
  EXPECT_TRUE(fake.dialogs.requests.empty());
}

TEST_F(ConvertLegacy, OnlyARegularFileIsRead) {
  const auto fifo = folder.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fake.dialogs.open_answer = fifo;
  EXPECT_EQ(call(logging_convert_legacy, "logging_convert_legacy", {{"secret", kTemporary}}).rejected, "failed");
  fake.dialogs.open_answer = std::nullopt;
  // With no file chosen, the command returns JSON null rather than a rejection.
  EXPECT_EQ(call(logging_convert_legacy, "logging_convert_legacy", {{"secret", kTemporary}}).value, Json(nullptr));
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
