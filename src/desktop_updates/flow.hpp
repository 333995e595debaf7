#pragma once
// The command "desktop_update": status, cancel, and the three operations (check, download,
// install) run against the network, the package policy and the installed bundle, with their
// outcome written into the update state and mirrored to the page.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"
#include "desktop_updates/configuration.hpp"
#include "desktop_updates/http_fetch.hpp"

namespace nimbrel::desktop_updates {

// What the flow needs from outside the module; the composition root supplies the real ones.
struct UpdateHooks {
  UpdateConfiguration configuration;
  std::function<common::Result<std::vector<std::uint8_t>, common::Code>(const FetchRequest&)> fetch;
  // Locks the tracker before anything is replaced.
  std::function<void()> lock_tracker;
  // Puts the package in place of the running bundle; answers the executable to restart into.
  std::function<common::Result<std::filesystem::path, common::Code>(std::span<const std::uint8_t> package)> install;
};

// Answers the snapshot or one update code (or the framework's refusal of the request). After a
// successful install it asks the desktop layer to restart into the installed executable.
desktop::Answer run_desktop_update(desktop::App& app, const desktop::Invoke& call, const UpdateHooks& hooks);

}  // namespace nimbrel::desktop_updates
