#pragma once
// Puts a verified package in place of the running application bundle, without elevated rights:
// the new bundle is unpacked beside the installed one and the two are swapped in one step.
#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

struct BundleLocation {
  std::filesystem::path bundle;      // …/Nimbrel.app
  std::filesystem::path executable;  // …/Nimbrel.app/Contents/MacOS/nimbrel-desktop
};

// The bundle an executable runs from; install_failed unless it sits at
// Nimbrel.app/Contents/MacOS/nimbrel-desktop.
common::Result<BundleLocation, common::Code> bundle_of(const std::filesystem::path& executable);

// The bundle of the running process (/proc/self/exe).
common::Result<BundleLocation, common::Code> running_bundle();

// Unpacks the package into a hidden staging folder in the bundle's parent, flushes it to the
// device, exchanges the new bundle with the installed one atomically and removes the old one.
// Any failure before the exchange removes the staging folder and leaves the installed bundle as
// it was; every failure answers install_failed.
common::Result<void, common::Code> install_bundle(std::span<const std::uint8_t> package, const BundleLocation& location);

// install_bundle over the running bundle; answers the executable to restart into.
common::Result<std::filesystem::path, common::Code> install_over_running_bundle(std::span<const std::uint8_t> package);

}  // namespace nimbrel::desktop_updates
