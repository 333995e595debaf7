/*
 * Exercises fetch against a local HTTPS test server that is started once for the whole suite and
 * serves fixed routes. The routes cover a plain body, a redirect, non-200 statuses, generated
 * bodies at or one byte past the limit (with or without a Content-Length), a slow body and a
 * long-delayed answer. Each test builds a FetchRequest through the fixture's request helper, which
 * points at the server and its CA file. It then changes one field (progress callback, cancel
 * signal, URL or CA file) and checks the body or error code. The last tests read back the server's
 * request log, kept in arrival order, and check that proxy variables in the environment are
 * ignored.
 */
#include "desktop_updates/http_fetch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fakes/temp_dir.hpp"
#include "support/update_server.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;

// Default byte limit for every request; "/exact" routes send exactly this many bytes and "/over"
// routes one more, so both sides of the limit are tested.
constexpr std::uint64_t kMax = 1000;

// The same fixed pattern the server sends for "bodySize".
std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // Each byte depends on its position, so a chunk that is shifted, dropped or repeated makes the
  // equality check with the received body fail.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// One server is shared by all tests: SetUpTestSuite creates it, TearDownTestSuite deletes it, and
// SetUp ends a test early if it is not running.
class HttpFetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Paths used below but absent here, such as "/missing" and "/refused", are unknown to the
    // server. "/dots/../body" is a route of its own, so its distinct body shows whether the client
    // collapsed the dot segment before sending.
    server_ = new testing::UpdateServer({
        {"/body", {{"body", "hello update"}}},
        {"/dots/../body", {{"body", "the path as written"}}},
        {"/last", {{"body", "last"}}},
        {"/moved", {{"redirect", "/body"}}},
        {"/no-content", {{"status", 204}}},
        {"/error", {{"status", 500}, {"body", "broken"}}},
        {"/exact", {{"bodySize", kMax}}},
        {"/exact-unannounced", {{"bodySize", kMax}, {"noLength", true}}},
        {"/over", {{"bodySize", kMax + 1}}},
        {"/over-unannounced", {{"bodySize", kMax + 1}, {"noLength", true}}},
        {"/announced-huge", {{"body", "tiny"}, {"headers", {{"Content-Length", "1000000000000"}}}}},
        {"/large", {{"bodySize", 300000}}},
        {"/large-unannounced", {{"bodySize", 300000}, {"noLength", true}}},
        {"/slow", {{"bodySize", 100000}, {"slowBytesPerSecond", 20000}}},
        // Answers after the fetch's own time limit: only the cancel signal ends the wait early.
        {"/waiting", {{"body", "late"}, {"delayMs", 600000}}},
    });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // An ASSERT in SetUp stops the test before its body runs.
  void SetUp() override { ASSERT_TRUE(server_->running()); }

  // Every request carries the server's CA file so its certificate verifies; tests clear that field
  // to see verification fail. max_bytes defaults to kMax.
  static FetchRequest request(std::string_view path, std::uint64_t max_bytes = kMax) {
    return FetchRequest{.url = server_->url(path), .max_bytes = max_bytes, .ca_file = server_->ca_file()};
  }

  // The pointer's lifetime is bounded by the two suite hooks; it is null outside them.
  static inline testing::UpdateServer* server_ = nullptr;
};

TEST_F(HttpFetch, ReturnsTheBodyOfA200) {
  const auto body = fetch(request("/body"));
  // code_text is evaluated only for the failure message, to name the error code.
  ASSERT_TRUE(body.ok()) << common::code_text(body.error());
  EXPECT_EQ(std::string(body->begin(), body->end()), "hello update");
}

// Only a 200 counts as success. An unknown route, a 204, a 500 and a redirect all give
// Code::network, and the redirect is not followed, since its target would answer 200.
TEST_F(HttpFetch, AnswersNetworkForEveryOtherStatusAndForRedirects) {
  // "/moved" points at "/body", which answers 200.
  for (const char* path : {"/missing", "/moved", "/no-content", "/error"}) {
    const auto body = fetch(request(path));
    ASSERT_FALSE(body.ok()) << path;
    EXPECT_EQ(body.error(), Code::network) << path;
  }
}

TEST_F(HttpFetch, AcceptsExactlyTheLimitAndRefusesOneByteMore) {
  struct Case {
    const char* path;
    bool accepted;
  };
  // Accepted cases must return exactly kMax pattern bytes. Refused ones give too_large whether the
  // size was announced, found only while reading, or announced as huge with a four-byte body.
  for (const Case& c : {Case{"/exact", true}, Case{"/exact-unannounced", true}, Case{"/over", false},
                        Case{"/over-unannounced", false}, Case{"/announced-huge", false}}) {
    const auto body = fetch(request(c.path));
    ASSERT_EQ(body.ok(), c.accepted) << c.path;
    if (c.accepted) {
      EXPECT_EQ(*body, pattern(kMax)) << c.path;
    } else {
      EXPECT_EQ(body.error(), Code::too_large) << c.path;
    }
  }
}

// With a Content-Length above max_bytes, fetch fails before reading the body, so the progress
// callback is never called. "/announced-huge" shows that the announced length alone is enough to
// refuse.
TEST_F(HttpFetch, RefusesAnAnnouncedLengthOverTheLimitBeforeTheBody) {
  for (const char* path : {"/over", "/announced-huge"}) {
    auto over = request(path);
    int calls = 0;
    over.progress = [&](std::uint64_t, std::optional<std::uint64_t>) { ++calls; };
    const auto body = fetch(over);
    ASSERT_FALSE(body.ok());
    EXPECT_EQ(body.error(), Code::too_large) << path;
    EXPECT_EQ(calls, 0) << path;
  }
}

TEST_F(HttpFetch, ReportsProgressFromZeroToTheSize) {
  struct Case {
    const char* path;
    std::optional<std::uint64_t> total;
  };
  // The limit is raised to the body size so neither case hits too_large. The total passed to
  // progress is the Content-Length when announced and nullopt otherwise, the same value in each
  // call.
  for (const Case& c : {Case{"/large", 300000}, Case{"/large-unannounced", std::nullopt}}) {
    auto large = request(c.path, 300000);
    std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> calls;
    large.progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
      calls.emplace_back(received, total);
    };
    const auto body = fetch(large);
    ASSERT_TRUE(body.ok()) << c.path;
    EXPECT_EQ(*body, pattern(300000));
    // At least three reports are needed: the zero start, one from the middle and the final 300000.
    // The strict increase below also rejects duplicate reports.
    ASSERT_GE(calls.size(), 3u) << c.path;
    EXPECT_EQ(calls.front().first, 0u);
    EXPECT_EQ(calls.back().first, 300000u);
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first) << c.path;
    for (const auto& call : calls) EXPECT_EQ(call.second, c.total) << c.path;
  }
}

// The first nonzero report fires the trigger. At 20000 bytes per second the 100000-byte body takes
// about five seconds, so a cancel that works ends the transfer with last below the full size.
TEST_F(HttpFetch, StopsASlowBodyWhenCancelled) {
  CancelSignal signal;
  // The request holds only a pointer to the signal, so the signal must outlive the fetch; the
  // trigger is the handle that fires it.
  auto trigger = signal.trigger();
  auto slow = request("/slow", 100000);
  slow.cancel = &signal;
  std::uint64_t last = 0;
  slow.progress = [&](std::uint64_t received, std::optional<std::uint64_t>) {
    last = received;
    if (received > 0) trigger.fire();
  };
  const auto body = fetch(slow);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), Code::cancelled);
  EXPECT_LT(last, 100000u);
}

// The thread fires only after the server holds the request, so the cancel arrives while fetch
// waits for an answer delayed by ten minutes.
TEST_F(HttpFetch, StopsWaitingForTheResponseWhenCancelled) {
  CancelSignal signal;
  auto trigger = signal.trigger();
  // Fired once the server holds the request, so the fetch is waiting for the response.
  std::thread canceller([&] {
    server_->wait_for_request("/waiting");
    trigger.fire();
  });
  auto waiting = request("/waiting");
  waiting.cancel = &signal;
  const auto body = fetch(waiting);
  // Joined before the assertions, so an ASSERT return cannot destroy a joinable std::thread, which
  // would call std::terminate.
  canceller.join();
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), Code::cancelled);
}

// The signal is fired before fetch starts, so even a route that would answer 200 must come back
// cancelled.
TEST_F(HttpFetch, SendsNothingWhenAlreadyCancelled) {
  CancelSignal signal;
  signal.trigger().fire();
  auto body_request = request("/body");
  body_request.cancel = &signal;
  const auto body = fetch(body_request);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), Code::cancelled);
}

TEST_F(HttpFetch, RefusesACertificateTheSystemDoesNotTrust) {
  auto untrusted = request("/body");
  // With no CA file, only the system's trust store is used, and it does not hold the test server's
  // certificate; verification fails as Code::network.
  untrusted.ca_file.clear();
  const auto body = fetch(untrusted);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), Code::network);
}

TEST_F(HttpFetch, RefusesPlainHttp) {
  auto plain = request("/body");
  plain.url.replace(0, 5, "http");
  ASSERT_TRUE(plain.url.starts_with("http://127.0.0.1:"));
  const auto body = fetch(plain);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), Code::network);
}

// The fetch sends what common::split_url reads, which is what the update policy judged: forms that
// libcurl would read on its own terms are refused before anything is sent, or sent as split.
TEST_F(HttpFetch, FetchesExactlyWhatTheSplitterReads) {
  const std::string origin = server_->url("");  // "https://127.0.0.1:<port>"
  const std::string authority = origin.substr(std::string_view("https://").size());
  // The refused forms cover userinfo, a backslash before "@" or as a path separator, a tab or
  // newline, a percent-encoded host character, and one slash after the scheme. Each must fail as
  // Code::network, and the log check at the end proves none reached the server.
  for (const std::string& refused : {
           "https://user@" + authority + "/refused",
           "https://:@" + authority + "/refused",
           "https://" + authority + "\\@evil.example/refused",
           "https://" + authority + "\\refused",
           "https://" + authority + "/re\tfused",
           "https://" + authority + "/refused\n",
           "https://%31" + authority.substr(1) + "/refused",
           "https:/" + authority + "/refused",
       }) {
    auto attempt = request("/refused");
    attempt.url = refused;
    const auto body = fetch(attempt);
    ASSERT_FALSE(body.ok()) << refused;
    EXPECT_EQ(body.error(), Code::network) << refused;
  }
  struct Sent {
    std::string url;
    std::string body;
  };
  // Accepted forms are sent as split: an upper-case scheme works, and the dot segment is kept, as
  // the body of "/dots/../body" shows.
  for (const Sent& sent : {Sent{"HTTPS://" + authority + "/body", "hello update"},
                           Sent{origin + "/dots/../body", "the path as written"}}) {
    auto attempt = request("/body");
    attempt.url = sent.url;
    const auto body = fetch(attempt);
    ASSERT_TRUE(body.ok()) << sent.url << ": " << common::code_text(body.error());
    EXPECT_EQ(std::string(body->begin(), body->end()), sent.body) << sent.url;
  }
  // The server reports requests in order: once this last one is in, a refused one would be too.
  ASSERT_TRUE(fetch(request("/last")).ok());
  // "/last" is fetched after all other requests. Because the server logs in arrival order, once it
  // is logged any refused URL that reached the server would already be there.
  ASSERT_TRUE(server_->wait_for_request("/last"));
  // The whole log is searched, so a refused attempt is caught under whatever path it arrived.
  for (const auto& seen : server_->requests()) EXPECT_EQ(seen.find("refused"), std::string::npos) << seen;
}

TEST_F(HttpFetch, IgnoresTheProxyOfTheEnvironment) {
  // Nothing listens on port 1: a fetch through this proxy would fail.
  const char* const names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  // The unique_ptrs keep each ScopedEnv alive until the test ends, holding the four variables set
  // for the fetch below.
  std::vector<std::unique_ptr<testing::ScopedEnv>> proxies;
  for (const char* name : names) proxies.push_back(std::make_unique<testing::ScopedEnv>(name, "http://127.0.0.1:1"));
  const auto body = fetch(request("/body"));
  ASSERT_TRUE(body.ok()) << common::code_text(body.error());
  EXPECT_EQ(std::string(body->begin(), body->end()), "hello update");
}

}  // namespace
}  // namespace nimbrel::desktop_updates
