// An update killed while it unpacks, flushes or swaps leaves the installed bundle whole: the old
// one or the new one. A staging folder it leaves behind does not stop the next update.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crash_safety/kill_rounds.hpp"
#include "desktop_updates/install.hpp"
#include "desktop_updates/tar_fixture.hpp"
#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::testing {
namespace {

namespace fs = std::filesystem;
namespace fixture = desktop_updates::fixture;

// Every entry of a bundle by its path inside it: a file's bytes and mode, or "folder".
using Tree = std::map<std::string, std::string>;

// Bundle number `generation`: a version, an executable of 256 KiB that does not compress, and a
// resource, all naming the generation.
Tree bundle_at(std::int64_t generation) {
  std::mt19937 bytes(static_cast<std::uint32_t>(generation));
  std::string executable = "#!/bin/sh\n# build " + std::to_string(generation) + "\n";
  while (executable.size() < 256 * 1024) executable.push_back(static_cast<char>(bytes()));
  const std::string version = "1." + std::to_string(generation) + ".0";
  return {{"Contents", "folder"},
          {"Contents/Info.plist", "644:" + fixture::info_plist_xml(version)},
          {"Contents/MacOS", "folder"},
          {"Contents/MacOS/nimbrel-desktop", "755:" + executable},
          {"Contents/Resources", "folder"},
          {"Contents/Resources/notes.txt", "644:build " + std::to_string(generation) + "\n"}};
}

std::vector<std::uint8_t> package_of(const Tree& tree) {
  fixture::Tar tar;
  tar.folder("Nimbrel.app/");
  for (const auto& [path, entry] : tree) {
    const std::string name = "Nimbrel.app/" + path;
    if (entry == "folder") {
      tar.folder(name + "/");
    } else {
      tar.file(name, std::string_view(entry).substr(4), entry.starts_with("755") ? 0755 : 0644);
    }
  }
  return fixture::gzip(tar.finished());
}

// An empty tree when there is no bundle.
Tree installed_tree(const fs::path& bundle) {
  Tree tree;
  if (!fs::is_directory(bundle)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    const std::string path = fs::relative(entry.path(), bundle).string();
    if (entry.is_directory()) {
      tree[path] = "folder";
      continue;
    }
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    tree[path] = ((info.st_mode & 0111) ? "755:" : "644:") + file_bytes(entry.path());
  }
  return tree;
}

void put_tree(const fs::path& bundle, const Tree& tree) {
  for (const auto& [path, entry] : tree) {
    if (entry == "folder") {
      fs::create_directories(bundle / path);
    } else {
      put_file(bundle / path, entry.substr(4));
      fs::permissions(bundle / path, entry.starts_with("755") ? fs::perms(0755) : fs::perms(0644));
    }
  }
}

std::vector<std::string> staging_leftovers(const fs::path& parent) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(parent)) {
    if (entry.path().filename() != "Nimbrel.app") names.push_back(entry.path().filename());
  }
  return names;
}

TEST(CrashSafety, UpdateInstallLeavesTheOldOrTheNewBundleWhole) {
  TempDir folder;
  const fs::path parent = folder.path() / "lib" / "nimbrel";
  const auto location = desktop_updates::bundle_of(parent / "Nimbrel.app/Contents/MacOS/nimbrel-desktop");
  ASSERT_TRUE(location);
  put_tree(location->bundle, bundle_at(0));
  std::int64_t installed = 0;
  std::size_t leftovers = 0;
  const auto writer = [&](ChildReport& report) {
    const auto package = package_of(bundle_at(installed + 1));
    report.ready();
    if (!desktop_updates::install_bundle(package, *location)) ChildReport::failed("install_bundle failed");
    report.acknowledged(installed + 1);
  };
  const auto check = [&](const KillOutcome& outcome, bool& landed) {
    const std::int64_t next = installed + 1;
    const Tree found = installed_tree(location->bundle);
    ASSERT_TRUE(found == bundle_at(installed) || found == bundle_at(next))
        << "the installed bundle is neither build " << installed << " nor build " << next << " whole";
    if (outcome.acknowledged == next) {
      ASSERT_EQ(found, bundle_at(next));
    }
    landed = found == bundle_at(next) && outcome.acknowledged != next;
    if (found == bundle_at(next)) installed = next;
    leftovers = staging_leftovers(parent).size();
  };
  run_kill_rounds({.rounds = 60, .max_us = 400'000, .seed_offset = 5}, writer, check);
  if (HasFailure()) return;
  // Staging folders of killed installs stay (hidden, beside the bundle); the next update
  // ignores them and still swaps in one step.
  const auto package = package_of(bundle_at(installed + 1));
  ASSERT_TRUE(desktop_updates::install_bundle(package, *location));
  EXPECT_EQ(installed_tree(location->bundle), bundle_at(installed + 1));
  for (const auto& name : staging_leftovers(parent)) EXPECT_TRUE(name.starts_with(".Nimbrel.app.new-")) << name;
  std::printf("%zu staging folders were left behind\n", leftovers);
}

}  // namespace
}  // namespace nimbrel::testing
