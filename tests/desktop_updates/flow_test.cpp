/*
 * Tests run_desktop_update, the handler for the "desktop_update" call, whose request op is status,
 * check, cancel, download or install. The UpdateFlow fixture swaps the network, tracker locking
 * and installing for hooks: fetch serves bytes from served_, and install records into steps_ and
 * returns a fixed executable path. FakeApp holds the shared State, the sent events and the
 * requested restarts. Tests drive the phase machine from the "main" window and check answers,
 * desktop-update-state events, tokens and error codes. A real signature over a fixture package is
 * made once per process, so signature checks run against real data.
 */
#include "desktop_updates/flow.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>
#include <new>
#include <thread>

#include "common/crypto/base64.hpp"
#include "desktop_updates/configuration_values.hpp"
#include "desktop_updates/snapshot_json.hpp"
#include "desktop_updates/state.hpp"
#include "desktop_updates/tar_fixture.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::Json;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kEndpoint = "https://u.example/updates/stable.json";
constexpr const char* kPackageUrl = "https://u.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz";

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A signed package made once: the key pair and signature come from Debian's `minisign` tool.
struct SignedPackage {
  Bytes package;
  std::string signature;
  std::string public_key;
};

const SignedPackage& signed_package() {
  // Built once on first use and kept for the whole process. If the signing tool fails, the process
  // aborts, since no download or install test can run without a signature.
  static const SignedPackage made = [] {
    testing::TempDir folder;
    const auto path = [&](const char* name) { return (folder.path() / name).string(); };
    SignedPackage result;
    result.package = fixture::gzip(fixture::bundle(fixture::info_plist_xml("1.4.0")).finished());
    testing::put_file(path("package"), std::string(result.package.begin(), result.package.end()));
    // -G makes a key pair without a password (-W), and -S signs the package into a separate
    // signature file.
    const std::string commands = "minisign -G -W -p " + path("key.pub") + " -s " + path("key.sec") +
                                 " >/dev/null && minisign -S -s " + path("key.sec") + " -m " + path("package") +
                                 " -x " + path("package.minisig") + " >/dev/null";
    if (std::system(commands.c_str()) != 0) std::abort();
    result.signature = testing::file_bytes(path("package.minisig"));
    const std::string key = testing::file_bytes(path("key.pub"));
    // The whole public key file is base64-encoded, the form that configuration_text receives in
    // the fixture.
    result.public_key = common::crypto::base64_encode(std::vector<unsigned char>(key.begin(), key.end()));
    return result;
  }();
  return made;
}

// Builds a manifest whose only platform is linux-x86_64; the defaults give the passing manifest.
std::string manifest(std::string_view version, const std::string& signature, Json notes = "Faster dial",
                     std::string url = kPackageUrl) {
  return Json{{"version", version},
              {"notes", notes},
              {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}}
      .dump();
}

class UpdateFlow : public ::testing::Test {
 protected:
  UpdateFlow() {
    // The running version is 1.0.0, so the served 1.4.0 release counts as newer.
    app_.states.manage(std::make_shared<State>("1.0.0"));
    served_[kEndpoint] = bytes_of(manifest("1.4.0", signed_package().signature));
    served_[kPackageUrl] = signed_package().package;
    hooks_.configuration = {.text = configuration_text(kEndpoint, signed_package().public_key), .ca_file = {}};
    // When hold_download_ is set, a package request signals download_started_ and then spins until
    // its cancel token fires, returning cancelled, so a test can cancel from another thread in
    // mid-download. Otherwise a URL found in served_ is returned, with progress reported twice (0,
    // then the full size), and any other URL gives network.
    hooks_.fetch = [this](const FetchRequest& request) -> common::Result<Bytes, Code> {
      if (request.url == kPackageUrl && hold_download_) {
        download_started_.set_value();
        while (!request.cancel->fired()) std::this_thread::yield();
        return common::fail(Code::cancelled);
      }
      auto found = served_.find(request.url);
      if (found == served_.end()) return common::fail(Code::network);
      if (request.progress) {
        request.progress(0, found->second.size());
        request.progress(found->second.size(), found->second.size());
      }
      return found->second;
    };
    hooks_.lock_tracker = [this] { steps_.push_back("lock tracker"); };
    // Records the package size in steps_, so tests can see the install ran and with how many
    // bytes.
    hooks_.install = [this](std::span<const std::uint8_t> package) -> common::Result<std::filesystem::path, Code> {
      steps_.push_back("install " + std::to_string(package.size()));
      if (install_fails_) return common::fail(Code::install_failed);
      return std::filesystem::path("/opt/Nimbrel.app/Contents/MacOS/nimbrel-desktop");
    };
  }

  // label names the calling window; "main" is the window the handler accepts, and any other is
  // denied.
  desktop::Answer send(const Json& request, std::string label = "main") {
    auto call = testing::make_call("desktop_update", {{"request", request}}, std::move(label));
    return run_desktop_update(app_.app, call, hooks_);
  }
  Json answer_json(const desktop::Answer& answer) {
    EXPECT_TRUE(answer) << answer.error();
    // On an error the test has already failed through EXPECT; a null Json lets it continue.
    return answer ? Json::parse(answer->text) : Json();
  }
  Json snapshot() { return answer_json(send({{"op", "status"}})); }
  std::string token() { return snapshot()["token"].get<std::string>(); }
  State& state() { return *app_.states.get<State>(); }
  std::vector<std::string> emitted_phases() {
    std::vector<std::string> phases;
    for (const auto& sent : app_.events.sent) {
      if (sent.event == "desktop-update-state") phases.push_back(sent.payload["phase"]);
    }
    return phases;
  }
  // Leaves a verified package held in the ready phase, and then clears the events so the caller
  // sees only those of the next operation.
  void make_ready() {
    ASSERT_TRUE(send({{"op", "check"}}));
    ASSERT_TRUE(send({{"op", "download"}, {"token", token()}}));
    app_.events.sent.clear();
  }

  testing::FakeApp app_;
  UpdateHooks hooks_;
  std::map<std::string, Bytes> served_;
  std::vector<std::string> steps_;
  bool install_fails_ = false;
  bool hold_download_ = false;
  // A promise can be set only once, so at most one held download may run per test.
  std::promise<void> download_started_;
};

TEST_F(UpdateFlow, StatusAtStartIsIdleWithThePackageVersion) {
  // Compared as exact text, so key order and the explicit nulls are part of the answer format.
  EXPECT_EQ(send({{"op", "status"}})->text,
            R"({"phase":"idle","currentVersion":"1.0.0","version":null,"notes":null,"token":null,)"
            R"("downloaded":0,"total":null,"error":null})");
}

TEST_F(UpdateFlow, EveryOpFromAnotherWindowIsDenied) {
  // A token is sent with every op, so the denial comes from the window label alone.
  for (const char* op : {"status", "check", "cancel", "download", "install"}) {
    auto answer = send({{"op", op}, {"token", "t"}}, "other");
    ASSERT_FALSE(answer) << op;
    EXPECT_EQ(answer.error(), Code::denied) << op;
  }
}

TEST_F(UpdateFlow, ACheckFindsTheNewerReleaseWithAFreshToken) {
  auto found = answer_json(send({{"op", "check"}}));
  EXPECT_EQ(found["phase"], "available");
  EXPECT_EQ(found["version"], "1.4.0");
  EXPECT_EQ(found["notes"], "Faster dial");
  EXPECT_EQ(found["token"].get<std::string>().size(), 36u);
  EXPECT_EQ(emitted_phases(), (std::vector<std::string>{"checking", "available"}));
  EXPECT_EQ(app_.events.sent.back().target, "main");
  // Each check gives a new token, even for the same release.
  EXPECT_NE(answer_json(send({{"op", "check"}}))["token"], found["token"]);
}

TEST_F(UpdateFlow, TheRunningReleaseIsCurrent) {
  served_[kEndpoint] = bytes_of(manifest("1.0.0", signed_package().signature));
  auto current = answer_json(send({{"op", "check"}}));
  EXPECT_EQ(current["phase"], "current");
  EXPECT_TRUE(current["version"].is_null() && current["notes"].is_null() && current["token"].is_null());
}

TEST_F(UpdateFlow, FailedChecksEndInErrorWithTheirCode) {
  struct Case {
    std::string manifest;
    Code code;
  };
  const auto& signature = signed_package().signature;
  // Cases: JSON that does not parse, a version with two groups, a 2,049-character signature and
  // 8,001-character notes, and package URLs on another host or with a trailing "?". After each one
  // the phase is error, with the code's text and no token.
  const Case cases[] = {
      {"{", Code::invalid_manifest},
      {manifest("1.4", signature), Code::invalid_manifest},
      {manifest("1.4.0", std::string(2'049, 's')), Code::invalid_manifest},
      {manifest("1.4.0", signature, std::string(8'001, 'n')), Code::invalid_manifest},
      {manifest("1.4.0", signature, "n", "https://elsewhere.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz"),
       Code::untrusted_package},
      {manifest("1.4.0", signature, "n", "https://u.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz?"),
       Code::untrusted_package},
  };
  for (const auto& c : cases) {
    served_[kEndpoint] = bytes_of(c.manifest);
    auto answer = send({{"op", "check"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.code) << c.manifest.substr(0, 80);
    auto after = snapshot();
    EXPECT_EQ(after["phase"], "error");
    EXPECT_EQ(after["error"], common::code_text(c.code));
    EXPECT_TRUE(after["token"].is_null());
  }
  // Limits hold at the edge.
  served_[kEndpoint] = bytes_of(manifest("1.4.0", signature, std::string(8'000, 'n')));
  // Notes of exactly 8,000 characters pass, so that limit is inclusive.
  EXPECT_TRUE(send({{"op", "check"}}));
}

TEST_F(UpdateFlow, NetworkAndConfigurationFailures) {
  // An unserved endpoint is a network failure; an http endpoint is a configuration failure, and
  // its snapshot error reads "configuration".
  served_.erase(kEndpoint);
  EXPECT_EQ(send({{"op", "check"}}).error(), Code::network);
  hooks_.configuration.text = configuration_text("http://u.example/updates/stable.json", "k");
  EXPECT_EQ(send({{"op", "check"}}).error(), Code::configuration);
  EXPECT_EQ(snapshot()["error"], "configuration");
}

TEST_F(UpdateFlow, ADownloadVerifiesThePackageAndReportsProgress) {
  ASSERT_TRUE(send({{"op", "check"}}));
  const auto offered = token();
  app_.events.sent.clear();
  auto ready = answer_json(send({{"op", "download"}, {"token", offered}}));
  EXPECT_EQ(ready["phase"], "ready");
  EXPECT_EQ(ready["token"], offered);
  const auto size = signed_package().package.size();
  EXPECT_EQ(ready["downloaded"], size);
  EXPECT_EQ(ready["total"], size);
  // One "downloading" event as the download starts and one for each of the hook's two progress
  // calls, then "ready".
  EXPECT_EQ(emitted_phases(), (std::vector<std::string>{"downloading", "downloading", "downloading", "ready"}));
}

TEST_F(UpdateFlow, AFlippedByteIsUntrustedAndDropsTheToken) {
  ASSERT_TRUE(send({{"op", "check"}}));
  const auto offered = token();
  // Changing the last byte breaks the signature. The failed download also drops the token, so both
  // retrying and installing with it are stale.
  served_[kPackageUrl].back() ^= 0x01;
  EXPECT_EQ(send({{"op", "download"}, {"token", offered}}).error(), Code::untrusted_package);
  EXPECT_EQ(snapshot()["phase"], "error");
  EXPECT_EQ(send({{"op", "download"}, {"token", offered}}).error(), Code::stale_update);
  EXPECT_EQ(send({{"op", "install"}, {"token", offered}}).error(), Code::stale_update);
}

TEST_F(UpdateFlow, TokensMustMatchThePendingUpdate) {
  EXPECT_EQ(send({{"op", "download"}, {"token", "none pending"}}).error(), Code::stale_update);
  ASSERT_TRUE(send({{"op", "check"}}));
  auto upper = token();
  // Tokens are compared exactly: the upper-case form is stale, and the pending update stays
  // available.
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(send({{"op", "download"}, {"token", upper}}).error(), Code::stale_update);
  EXPECT_EQ(snapshot()["phase"], "available");
}

TEST_F(UpdateFlow, AnInstallLocksTheTrackerInstallsAndRestarts) {
  make_ready();
  auto installed = answer_json(send({{"op", "install"}, {"token", token()}}));
  EXPECT_EQ(installed["phase"], "installed");
  EXPECT_TRUE(installed["token"].is_null());
  // The tracker is locked before the install, and the install receives the whole package.
  EXPECT_EQ(steps_, (std::vector<std::string>{"lock tracker", "install " + std::to_string(signed_package().package.size())}));
  EXPECT_EQ(emitted_phases(), (std::vector<std::string>{"installing", "installed"}));
  EXPECT_EQ(app_.lifecycle.restarts, std::vector<std::filesystem::path>{"/opt/Nimbrel.app/Contents/MacOS/nimbrel-desktop"});
}

TEST_F(UpdateFlow, ARestartThatCannotBeAskedForEndsTheProcessNormally) {
  make_ready();
  // With the event loop gone, no restart can be requested, so the handler ends the process. The
  // fake turns that exit into an ExitRequested exception, so its status can be checked.
  app_.lifecycle.loop_gone = true;
  try {
    (void)send({{"op", "install"}, {"token", token()}});
    FAIL() << "the process should have ended";
  } catch (const testing::ExitRequested& exit) {
    EXPECT_EQ(exit.status, 0);
  }
}

TEST_F(UpdateFlow, AFailedInstallKeepsTheInstalledApplicationAndRestartsNothing) {
  make_ready();
  install_fails_ = true;
  EXPECT_EQ(send({{"op", "install"}, {"token", token()}}).error(), Code::install_failed);
  EXPECT_EQ(snapshot()["phase"], "error");
  EXPECT_TRUE(app_.lifecycle.restarts.empty());
}

// The install checks the held package again: bytes changed after the download never install.
TEST_F(UpdateFlow, AnInstallRefusesHeldBytesThatChangedSinceTheDownload) {
  // The held package is altered under the state's lock after the download. The install must check
  // it again and refuse it before it locks the tracker.
  make_ready();
  (*state().fields.lock())->pending->bytes->back() ^= 0x01;
  auto answer = send({{"op", "install"}, {"token", token()}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Code::untrusted_package);
  EXPECT_EQ(snapshot()["phase"], "error");
  EXPECT_TRUE(steps_.empty());  // neither the tracker locked nor anything installed
  EXPECT_TRUE(app_.lifecycle.restarts.empty());
}

// An event that cannot be posted (an allocation failing under the state's lock) is dropped: the
// operation ends in its own phase and later calls work, whichever of its events it was.
TEST_F(UpdateFlow, AnEventThatThrowsIsDroppedAndTheOperationEndsAsItWould) {
  struct Step {
    const char* op;
    const char* phase;
  };
  for (const Step step : {Step{"check", "available"}, Step{"download", "ready"}, Step{"install", "installed"}}) {
    const std::string op = step.op;
    // throw_in picks which event of the operation throws: 0 is the first, 1 the second, and so on.
    // When it is still set after the call, no event used it, so every event has already thrown
    // once and the loop ends.
    for (int throwing = 0;; ++throwing) {
      // Cancel brings the state back to idle, even after an earlier round ended in available,
      // ready or installed.
      ASSERT_EQ(answer_json(send({{"op", "cancel"}}))["phase"], "idle");
      if (op != "check") {
        ASSERT_TRUE(send({{"op", "check"}}));
      }
      if (op == "install") {
        ASSERT_TRUE(send({{"op", "download"}, {"token", token()}}));
      }
      const auto offered = op == "check" ? std::string() : token();
      app_.events.throw_in = throwing;
      auto answer = send({{"op", op}, {"token", offered}});
      const bool dropped_one = !app_.events.throw_in;
      app_.events.throw_in.reset();
      ASSERT_TRUE(answer) << op << ", event " << throwing << ": " << answer.error();
      EXPECT_EQ(answer_json(answer)["phase"], step.phase) << op << ", event " << throwing;
      EXPECT_EQ(snapshot()["phase"], step.phase) << op << ", event " << throwing;
      if (op == "install") {
        // Each round of install restarts once, so the count grows with throwing.
        EXPECT_EQ(app_.lifecycle.restarts.size(), static_cast<std::size_t>(throwing + 1));
      }
      if (!dropped_one) break;  // every event of the operation has thrown once
    }
  }
}

// A step that throws ends its operation in "error" with "failed", like any other failure: the
// running phase does not stay behind, so cancel and the next operation work again.
TEST_F(UpdateFlow, AStepThatThrowsEndsItsOperationInError) {
  // A std::bad_alloc from fetch on the failing URL, or from the install hook, stands for any
  // exception escaping a step.
  const auto throws = [] { throw std::bad_alloc(); };
  const auto real_fetch = hooks_.fetch;
  for (const char* op : {"check", "download", "install"}) {
    const std::string name = op;
    hooks_.fetch = real_fetch;
    if (name != "check") {
      ASSERT_TRUE(send({{"op", "check"}}));
    }
    if (name == "install") {
      ASSERT_TRUE(send({{"op", "download"}, {"token", token()}}));
    }
    const std::string failing_url = name == "check" ? kEndpoint : kPackageUrl;
    // For install the fetch is not called again, so the throwing install hook is what fails that
    // round.
    hooks_.fetch = [&, failing_url](const FetchRequest& request) -> common::Result<Bytes, Code> {
      if (request.url == failing_url) throws();
      return real_fetch(request);
    };
    hooks_.install = [&](std::span<const std::uint8_t>) -> common::Result<std::filesystem::path, Code> {
      throws();
      return std::filesystem::path();
    };
    const auto offered = name == "check" ? std::string() : token();
    // As the dispatcher would: whatever escapes still answers "failed".
    auto answer = [&]() -> desktop::Answer {
      try {
        return send({{"op", op}, {"token", offered}});
      } catch (...) {
        return common::fail(Code::failed);
      }
    }();
    ASSERT_FALSE(answer) << op;
    EXPECT_EQ(answer.error(), Code::failed) << op;
    auto after = snapshot();
    EXPECT_EQ(after["phase"], "error") << op;
    EXPECT_EQ(after["error"], "failed") << op;
    EXPECT_EQ(emitted_phases().back(), "error") << op;
    // The installing flag must not stay set after the exception, or later operations would stay
    // busy.
    EXPECT_FALSE(installing(state())) << op;
    EXPECT_EQ(answer_json(send({{"op", "cancel"}}))["phase"], "idle") << op;
  }
  EXPECT_TRUE(app_.lifecycle.restarts.empty());
}

TEST_F(UpdateFlow, InstallBeforeTheDownloadIsNotDownloaded) {
  ASSERT_TRUE(send({{"op", "check"}}));
  // The install first emits "installing" and then fails with not_downloaded and "error", without
  // locking the tracker or installing.
  EXPECT_EQ(send({{"op", "install"}, {"token", token()}}).error(), Code::not_downloaded);
  EXPECT_EQ(emitted_phases().back(), "error");
  EXPECT_EQ(emitted_phases()[emitted_phases().size() - 2], "installing");
  EXPECT_TRUE(steps_.empty());
}

TEST_F(UpdateFlow, InstallFromAWindowWithoutFocusIsDenied) {
  make_ready();
  // Both a window reported as not focused and one whose focus is unknown are denied; the phase
  // stays ready and no event is sent.
  for (std::optional<bool> focus : {std::optional<bool>(false), std::optional<bool>()}) {
    app_.windows.main->focused = focus;
    EXPECT_EQ(send({{"op", "install"}, {"token", token()}}).error(), Code::denied);
    EXPECT_EQ(snapshot()["phase"], "ready");
  }
  EXPECT_TRUE(app_.events.sent.empty());
  EXPECT_TRUE(steps_.empty());
}

// The phase is set to installing directly under the lock, so cancel and a new check both meet a
// running install and answer busy.
TEST_F(UpdateFlow, CancelWhileInstallingIsBusyAndOperationsWhileRunningAreBusy) {
  (*state().fields.lock())->snapshot.phase = Phase::installing;
  EXPECT_EQ(send({{"op", "cancel"}}).error(), Code::busy);
  EXPECT_EQ(send({{"op", "check"}}).error(), Code::busy);
  EXPECT_EQ(snapshot()["phase"], "installing");
}

TEST_F(UpdateFlow, CancelWhileIdleAnswersIdle) {
  EXPECT_EQ(answer_json(send({{"op", "cancel"}}))["phase"], "idle");
  EXPECT_EQ(emitted_phases(), std::vector<std::string>{"idle"});
}

TEST_F(UpdateFlow, CancellingADownloadStopsItAndDiscardsItsOutcome) {
  ASSERT_TRUE(send({{"op", "check"}}));
  const auto offered = token();
  hold_download_ = true;
  auto started = download_started_.get_future();
  // The download runs on another thread and blocks in the fetch hook until cancelled. Meanwhile
  // check is busy, and cancel answers idle at once.
  auto download = std::async(std::launch::async, [&] { return send({{"op", "download"}, {"token", offered}}); });
  started.wait();
  EXPECT_EQ(send({{"op", "check"}}).error(), Code::busy);
  EXPECT_EQ(answer_json(send({{"op", "cancel"}}))["phase"], "idle");
  EXPECT_EQ(download.get().error(), Code::cancelled);
  auto after = snapshot();
  EXPECT_EQ(after["phase"], "idle");
  EXPECT_TRUE(after["token"].is_null());
  EXPECT_EQ(emitted_phases().back(), "idle");
  // The cancelled download's token is gone, so reusing it is stale.
  EXPECT_EQ(send({{"op", "download"}, {"token", offered}}).error(), Code::stale_update);
}

TEST_F(UpdateFlow, APoisonedLockFailsEveryOp) {
  // Once the state's lock is poisoned, every op fails, status included.
  state().fields.poison();
  for (const char* op : {"status", "check", "cancel", "download", "install"}) {
    EXPECT_EQ(send({{"op", op}, {"token", "t"}}).error(), Code::failed) << op;
  }
}

TEST_F(UpdateFlow, RequestsThatDoNotDecodeChangeNothing) {
  // A download without a token does not decode, so the error carries no code and no event is sent.
  auto answer = send({{"op", "download"}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().code(), nullptr);
  EXPECT_TRUE(app_.events.sent.empty());
}

}  // namespace
}  // namespace nimbrel::desktop_updates
