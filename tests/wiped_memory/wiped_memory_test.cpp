#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure_memory.hpp"
#include "common/user_file.hpp"
#include "desktop/arguments.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"
#include "logging/record_documents.hpp"
#include "private_logging/logging_request.hpp"
#include "private_logging/tracker_app.hpp"
#include "private_logging/tracker_request_reader.hpp"
#include "wiped_memory/freed_blocks.hpp"

namespace nimbrel::private_logging::testing {

TrackerApp::Reply TrackerApp::request(const Json& body, std::string label) {
  return call(logging_request, "logging_request", {{"request", body.dump()}}, std::move(label));
}

namespace {

using common::SecureString;

// Every secret below holds this text; no released block may.
constexpr std::string_view kMarker = "Qx7wipemark";

// How many blocks released while `run` ran held the marker.
std::size_t residue(const std::function<void()>& run) {
  nimbrel::testing::arm_freed_block_scan(kMarker);
  run();
  return nimbrel::testing::disarm_freed_block_scan();
}

#define REQUIRE_SCAN()                                                                       \
  if (!nimbrel::testing::freed_block_scan_available()) GTEST_SKIP() << "the sanitizer owns free()"

// `{"request":"<text>"}`, the arguments the page sends, built in wiped memory.
SecureString request_arguments(std::string_view request) {
  SecureString args;
  args.reserve(request.size() * 2 + 16);
  args += R"({"request":")";
  for (char c : request) {
    if (c == '"' || c == '\\') args += '\\';
    args += c;
  }
  args += R"("})";
  return args;
}

desktop::Invoke call_of(SecureString args) {
  auto arguments = desktop::read_arguments(std::move(args), "logging_request");
  EXPECT_TRUE(arguments.ok());
  return desktop::Invoke{"logging_request", arguments.ok() ? std::move(arguments).value() : desktop::Arguments{},
                         "main", nullptr};
}

bool holds(const void* bytes, std::size_t size, std::string_view text) {
  return ::memmem(bytes, size, text.data(), text.size()) != nullptr;
}

// A short string lives inside the object, where no allocator sees it: it is wiped all the same,
// also after a move and after it outgrew the inline buffer.
TEST(WipedMemory, AShortSecretStringWipesItsOwnBytes) {
  constexpr std::string_view kShort = "Qx7wipemark!";  // 12 bytes: the shortest passphrase
  alignas(SecureString) unsigned char storage[sizeof(SecureString)];

  auto* text = new (storage) SecureString(kShort);
  ASSERT_TRUE(holds(storage, sizeof storage, kShort)) << "not held inline";
  text->~SecureString();
  EXPECT_FALSE(holds(storage, sizeof storage, kShort.substr(1)));

  text = new (storage) SecureString(kShort);
  {
    const SecureString taken(std::move(*text));
    text->~SecureString();
  }
  EXPECT_FALSE(holds(storage, sizeof storage, kShort.substr(1)));

  constexpr std::string_view kGrown = "Qx7wipemark, typed one key at a time";
  text = new (storage) SecureString();
  for (char c : kGrown) text->push_back(c);
  text->~SecureString();
  EXPECT_FALSE(holds(storage, sizeof storage, kGrown.substr(8, 7)));
}

// The arguments, the request member and the request itself are each read once on the way in; a
// passphrase of either length survives in none of the blocks released meanwhile.
TEST(WipedMemory, ReadingAPassphraseLeavesNoCopyInReleasedMemory) {
  REQUIRE_SCAN();
  for (std::string_view passphrase : {"Qx7wipemark!", "Qx7wipemark, and a long passphrase after it"}) {
    SecureString request(R"({"op":"unlock","expected":"r","secret":")");
    request += passphrase;
    request += R"("})";
    SecureString args = request_arguments(request);
    EXPECT_EQ(residue([&] {
                const auto call = call_of(std::move(args));
                auto text = desktop::secret_string_arg(call, "request");
                ASSERT_TRUE(text.ok());
                auto read = read_tracker_request(*text);
                ASSERT_TRUE(read.has_value());
                ASSERT_TRUE(std::holds_alternative<logging_service::UnlockRequest>(*read));
                EXPECT_EQ(std::get<logging_service::UnlockRequest>(*read).secret, passphrase);
              }),
              0u)
        << passphrase.size() << " bytes";
  }
}

class WipedTracker : public TrackerApp {};

// The records travel in a save, are sealed, answered, and read back at the next unlock: none of
// the blocks released on the way holds them.
TEST_F(WipedTracker, SavedAndAnsweredRecordsLeaveNoCopyInReleasedMemory) {
  REQUIRE_SCAN();
  auto [lease, revision] = enrolled();
  ASSERT_FALSE(lease.empty());
  common::SecretJson records = nimbrel::testing::empty_records();
  records["entries"].push_back(nimbrel::testing::note_entry(nimbrel::testing::record_id(1),
                                                            fake.system.wall_ms - 1000, "a note: Qx7wipemark"));
  SecureString save(R"({"op":"save","expected":")");
  save += revision;
  save += R"(","lease":")";
  save += lease;
  save += R"(","records":)";
  save += common::dump_secret(records);
  save += "}";
  records = nullptr;
  SecureString unlock(R"({"op":"unlock","expected":")");
  SecureString unlock_tail(R"(","secret":")");
  unlock_tail += kPassphrase;
  unlock_tail += R"("})";

  EXPECT_EQ(residue([&] {
              auto saved = logging_request(fake.app, call_of(request_arguments(save)));
              ASSERT_TRUE(saved.ok());
              EXPECT_NE(std::string_view(saved->text).find(kMarker), std::string_view::npos);
              ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");

              const auto answered = common::read_secret_json(saved->text).value();
              unlock += answered["revision"].get_ref<const SecureString&>();
              unlock += unlock_tail;
              auto unlocked = logging_request(fake.app, call_of(request_arguments(unlock)));
              ASSERT_TRUE(unlocked.ok());
              EXPECT_NE(std::string_view(unlocked->text).find(kMarker), std::string_view::npos);
            }),
            0u);
}

// A file the user picked is read into wiped memory, through every growth of the buffer.
TEST(WipedMemory, AUserFileLeavesNoCopyInReleasedMemory) {
  REQUIRE_SCAN();
  nimbrel::testing::TempDir dir;
  std::string contents(300'000, ' ');
  contents.replace(0, kMarker.size(), kMarker);
  nimbrel::testing::put_file(dir.path() / "history.json", contents);
  EXPECT_EQ(residue([&] {
              auto read = common::read_user_file(dir.path() / "history.json", 1'000'000);
              ASSERT_TRUE(read.ok());
              EXPECT_EQ(read->size(), contents.size());
            }),
            0u);
}

// A refusal travels back to the page: it names the rule, never the text that broke it.
TEST(WipedMemory, RefusedArgumentsNameNoTextOfTheirs) {
  const std::string_view texts[] = {
      R"({"request":"Qx7wipemark})",
      R"({"request":Qx7wipemark})",
      R"({"request":"Qx7wipemark\q"})",
      R"({"request":"Qx7wipemark"} Qx7wipemark)",
      "{\"request\":\"Qx7wipemark\x01\"}",
      "{\"request\":\"Qx7wipemark\xC3\x28\"}",
  };
  for (std::string_view text : texts) {
    auto read = desktop::read_arguments(SecureString(text), "logging_request");
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.error().find("Qx7"), std::string::npos) << read.error();
  }
  for (std::string_view member : {R"(Qx7wipemark)", R"("Qx7wipemark\u12")", R"(-Qx7wipemark)"}) {
    const desktop::Invoke call{"logging_request", desktop::Arguments({{"request", std::string(member)}}), "main",
                               nullptr};
    auto read = desktop::secret_string_arg(call, "request");
    ASSERT_FALSE(read.ok()) << member;
    EXPECT_EQ(read.error().text().find("Qx7"), std::string::npos) << read.error().text();
  }
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
