/*
 * Tests extract_update_bundle, which unpacks a gzipped tar bundle into an existing staging folder.
 * Each test builds an archive with the Tar fixture, gzips it, extracts it under base_/staging, and
 * then checks file modes, contents and that nothing was written outside staging. SetUp makes a
 * fresh base folder for each process and TearDown removes it, so no test sees another's files. Any
 * archive that the bundle check refuses must also fail extraction, with install_failed.
 */
#include "desktop_updates/bundle_extract.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop_updates/bundle_policy.hpp"
#include "desktop_updates/tar_fixture.hpp"

namespace nimbrel::desktop_updates {
namespace {

namespace fs = std::filesystem;
using common::Code;
using fixture::Tar;

// Info.plist text for version 1.4.0, shared by every archive in this file as the plist that
// fixture::bundle wraps.
const std::string kInfo = fixture::info_plist_xml("1.4.0");

class ExtractUpdateBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps concurrent test processes that share TempDir apart.
    // remove_all clears anything left by an earlier run that had the same id.
    base_ = fs::path(::testing::TempDir()) / ("extract-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    folder_ = base_ / "staging";
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // Gives nullopt on success and the error code otherwise, so a test can compare the outcome with
  // EXPECT_EQ in one line. The archive is always finished, with its end blocks, before it is
  // gzipped.
  std::optional<Code> extract(const Tar& tar) {
    auto result = extract_update_bundle(fixture::gzip(tar.finished()), folder_);
    if (result) return std::nullopt;
    return result.error();
  }
  unsigned mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // The mask 07777 keeps the permission bits and the set-user-id, set-group-id and sticky bits,
    // and drops the file-type bits. lstat reports a symbolic link itself rather than its target.
    return info.st_mode & 07777;
  }
  std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Everything under the base folder, so that a write outside the staging folder shows.
  std::vector<std::string> tree() {
    std::vector<std::string> out;
    // Paths are relative to base_, so anything written inside staging starts with "staging" and a
    // stray write shows up under another name.
    for (const auto& entry : fs::recursive_directory_iterator(base_)) out.push_back(fs::relative(entry.path(), base_).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path base_;
  fs::path folder_;
};

// With umask 077, any file created with default modes would lose its group and other bits, so the
// expected 0755 and 0644 show that the extractor sets each mode itself. The old mask is put back
// before the first ASSERT, so a failure cannot leave it changed.
TEST_F(ExtractUpdateBundle, WritesTheBundleWithNormalisedModes) {
  ::mode_t old_mask = ::umask(077);
  Tar tar;
  // The archive modes vary on purpose: 0777 and 0701 each have an execute bit and must come out as
  // 0755, while 0666 and 0777 & ~0111 (that is, 0666) have none and must come out as 0644. The
  // long_name entry gives the next file its 120-character name, which the check at the end reads
  // back.
  tar.folder("Nimbrel.app/", 0777).file("Nimbrel.app/Contents/Info.plist", kInfo, 0666)
      .file("Nimbrel.app/Contents/MacOS/nimbrel-desktop", "#!/bin/sh\n", 0701)
      .file("Nimbrel.app/Contents/Resources/page.html", "<p>", 0777 & ~0111)
      .file("Nimbrel.app/Contents/Resources/tool", "x", 0777)
      .long_name("Nimbrel.app/Contents/Resources/" + std::string(120, 'l'))
      .file("Nimbrel.app/Contents/Resources/truncated", "long");
  auto result = extract(tar);
  ::umask(old_mask);
  ASSERT_EQ(result, std::nullopt);
  const fs::path app = folder_ / "Nimbrel.app";
  EXPECT_EQ(mode(app), 0755u);
  EXPECT_EQ(mode(app / "Contents"), 0755u);  // made without an entry of its own
  EXPECT_EQ(mode(app / "Contents/Info.plist"), 0644u);
  EXPECT_EQ(mode(app / "Contents/MacOS/nimbrel-desktop"), 0755u);
  EXPECT_EQ(mode(app / "Contents/Resources/page.html"), 0644u);
  EXPECT_EQ(mode(app / "Contents/Resources/tool"), 0755u);
  EXPECT_EQ(content(app / "Contents/Info.plist"), kInfo);
  EXPECT_EQ(content(app / "Contents/MacOS/nimbrel-desktop"), "#!/bin/sh\n");
  EXPECT_EQ(content(app / "Contents/Resources" / std::string(120, 'l')), "long");
}

TEST_F(ExtractUpdateBundle, RefusesWhatTheCheckRefuses) {
  // Each archive breaks one rule: a path escaping through "..", an absolute path, a symbolic link,
  // a set-user-id mode, an executable without execute bits, or a wrong bundle identifier.
  // Extraction must report install_failed for every one.
  for (const Tar& tar : {
           fixture::bundle(kInfo).file("Nimbrel.app/../escaped", "x"),
           fixture::bundle(kInfo).file("/tmp/escaped", "x"),
           fixture::bundle(kInfo).raw({.name = "Nimbrel.app/link", .type = '2'}, ""),
           fixture::bundle(kInfo).file("Nimbrel.app/suid", "x", 04755),
           Tar().file("Nimbrel.app/Contents/Info.plist", kInfo).file("Nimbrel.app/Contents/MacOS/nimbrel-desktop", "#!", 0644),
           fixture::bundle(fixture::info_plist_xml("1.4.0", "app.other")),
       }) {
    // Staging is recreated for each archive, so a partial extraction from one case cannot affect
    // the next.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    EXPECT_EQ(extract(tar), Code::install_failed);
    for (const auto& path : tree()) EXPECT_TRUE(path.starts_with("staging")) << path;
  }
}

// A symbolic link planted in the staging folder is never followed.
TEST_F(ExtractUpdateBundle, NeverFollowsALinkInTheFolder) {
  fs::create_directories(base_ / "outside");
  // The bundle's top folder inside staging is planted as a link to base_/outside. Extraction must
  // fail rather than write through the link.
  fs::create_directory_symlink(base_ / "outside", folder_ / "Nimbrel.app");
  EXPECT_EQ(extract(fixture::bundle(kInfo)), Code::install_failed);
  EXPECT_TRUE(fs::is_empty(base_ / "outside"));
}

TEST_F(ExtractUpdateBundle, RefusesAFileWhereAFolderIs) {
  auto tar = fixture::bundle(kInfo).file("Nimbrel.app/Contents/Resources/a/b", "x").file("Nimbrel.app/Contents/Resources/a", "y");
  EXPECT_EQ(verify_update_bundle(fixture::gzip(tar.finished()), "1.4.0").ok(), true);
  EXPECT_EQ(extract(tar), Code::install_failed);
}

TEST_F(ExtractUpdateBundle, RefusesAMissingFolder) {
  // A destination folder that does not exist is an error; it is not created.
  EXPECT_EQ(extract_update_bundle(fixture::gzip(fixture::bundle(kInfo).finished()), base_ / "missing").error(),
            Code::install_failed);
}

}  // namespace
}  // namespace nimbrel::desktop_updates
