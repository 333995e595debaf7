#pragma once
// One start of the application's shell over fake ports on a data folder, as a crash child or
// the next start after it: commands go through the real handlers.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "lib/shell_app.hpp"

namespace nimbrel::testing {

inline constexpr std::uint64_t kShellNow = 1'800'000'000'000;

// Null when the shell did not build.
inline std::unique_ptr<ShellApp> start_shell(const std::filesystem::path& folder) {
  auto fake = std::make_unique<ShellApp>();
  fake->system.data_dir = folder;
  fake->system.wall_ms = kShellNow;
  fake->system.uptime = 3'600'000;
  if (!lib::build_shell(fake->app)) return nullptr;
  return fake;
}

struct ShellReply {
  std::optional<common::Json> value;
  std::string text;  // the answer's JSON text, or the rejection
  bool ok() const { return value.has_value(); }
};

// Calls a command with each argument given as the page's JSON text and waits for its answer.
inline ShellReply shell_call(ShellApp& fake, std::string command,
                             std::vector<std::pair<std::string, std::string>> args = {}) {
  auto responder = std::make_shared<RecordingResponder>();
  desktop::Invoke invoke{std::move(command), desktop::Arguments(std::move(args)), "main", responder};
  if (!lib::invoke_handler(fake.app, invoke)) return {std::nullopt, "no handler"};
  fake.tasks.drain();
  if (responder->resolved) return {responder->resolved, responder->resolved_text};
  return {std::nullopt, responder->rejected.value_or("no answer")};
}

inline std::string json_text(const std::string& text) { return common::Json(text).dump(); }

}  // namespace nimbrel::testing
