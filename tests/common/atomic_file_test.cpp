/*
 * Tests write_file_atomically against a fresh folder for each test, checking afterwards which
 * entries the folder holds, their bytes and their permission bits. The program defines its own
 * renameat and renameat2, and each one forwards to the next definition of that name. Before
 * forwarding, a test can arm a one-shot action that changes the folder, which stages a race at the
 * moment of the rename. renameat2 can also fail with EINVAL so the writer's other path runs. The
 * fixture's SetUp makes the folder and its TearDown disarms both flags and deletes the folder, so
 * a race set up in one test cannot reach the next.
 */
#include "common/atomic_file.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/files.hpp"

// This test program's own rename calls, which the writer's calls reach first: an armed action
// runs once right before the real call, as another program changing the folder at that moment.
// renameat2 can also answer as on a file system without it.
namespace {
// Assigned before rename_armed is set to true, so the action is in place by the time a rename sees
// the flag.
std::function<void()> before_rename;
// exchange(false) reads and clears the flag in one step, so the action runs at most once even if
// the writer renames more than once. Tests read it back as false to prove a rename was reached.
std::atomic<bool> rename_armed{false};
// While true, renameat2 fails with EINVAL and never reaches the real call.
std::atomic<bool> renameat2_missing{false};

// Parameterised on the function pointer type, so one helper serves both rename signatures.
template <class Real, class... Args>
int run_rename(const char* name, Args... args) {
  if (rename_armed.exchange(false)) before_rename();
  // Looked up once for each instantiation. RTLD_NEXT skips this program's own definition, so the
  // call does not come back into these hooks.
  static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
  return real(args...);
}
}  // namespace

// Declared extern "C" with the C library's signature, so the writer's calls bind to this
// definition.
extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) noexcept {
  return run_rename<int (*)(int, const char*, int, const char*)>("renameat", from_folder, from, to_folder, to);
}

// When set to act as missing, the armed action still fires, so race cases without renameat2 see
// the folder change at the same moment as cases that have it.
extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) noexcept {
  if (renameat2_missing) {
    if (rename_armed.exchange(false)) before_rename();
    errno = EINVAL;
    return -1;
  }
  return run_rename<int (*)(int, const char*, int, const char*, unsigned)>("renameat2", from_folder, from, to_folder,
                                                                          to, flags);
}

namespace nimbrel::common {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder and can list what that folder holds.
class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests apart. remove_all
    // clears whatever an earlier crashed run left behind.
    folder_ = fs::temp_directory_path() / ("nimbrel-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Disarms the hooks even when a test failed midway, so a later test's renames go straight to
    // the real calls.
    rename_armed = false;
    renameat2_missing = false;
    fs::remove_all(folder_);
  }

  // Lists only direct entries, links included, and sorts the names so comparisons do not depend on
  // directory order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

// stat follows links, so a link reports the mode of the file it names. The 0777 mask drops the
// type bits: st_mode 0100644 gives 0644.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// Restores the process's umask when the test ends.
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back. The type cannot be copied, so
  // the mask is restored exactly once.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t saved_;
};

// The explicit length keeps the embedded NUL and the bytes after it, which a C-string constructor
// would drop. Under umask 022 the default mode gives 0600, and a requested 0666 gives 0666 & ~022
// = 0644.
TEST_F(AtomicFile, ANewFileHasExactlyTheBytesAndIsPrivate) {
  const fs::path target = folder_ / "backup.json";
  const std::string bytes("{\n  \"a\": 1\n}\0tail", 16);
  const ScopedUmask umask(022);
  ASSERT_TRUE(write_file_atomically(target, bytes).ok());
  ASSERT_TRUE(write_file_atomically(folder_ / "shared.txt", bytes, 0666).ok());
  EXPECT_EQ(testing::file_bytes(target), bytes);
  EXPECT_EQ(names(), (std::vector<std::string>{"backup.json", "shared.txt"}));
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(folder_ / "shared.txt"), 0644u);
}

// The requested 0666 is ignored for files that already exist. The 0444 case shows the file's own
// lack of write permission does not stop the replacement.
TEST_F(AtomicFile, AnExistingFileKeepsItsPermissions) {
  const ScopedUmask umask(022);
  for (const mode_t mode : {0600u, 0640u, 0444u}) {
    const fs::path target = folder_ / ("kept-" + std::to_string(mode));
    testing::put_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    ASSERT_TRUE(write_file_atomically(target, "new", 0666).ok()) << mode;
    EXPECT_EQ(testing::file_bytes(target), "new");
    EXPECT_EQ(mode_of(target), mode);
  }
}

// chained → relative → elsewhere/backup.json. The relative link resolves against its own folder.
// Both links must remain links, the real file takes the bytes and keeps 0600, and no temporary is
// left in either folder.
TEST_F(AtomicFile, ALinkStaysAndTheFileItNamesIsReplaced) {
  fs::create_directory(folder_ / "elsewhere");
  const fs::path real = folder_ / "elsewhere" / "backup.json";
  testing::put_file(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("elsewhere/backup.json", folder_ / "relative");
  fs::create_symlink(folder_ / "relative", folder_ / "chained");

  ASSERT_TRUE(write_file_atomically(folder_ / "chained", "new").ok());
  EXPECT_TRUE(fs::is_symlink(folder_ / "chained"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "relative"));
  EXPECT_EQ(testing::file_bytes(real), "new");
  EXPECT_EQ(mode_of(real), 0600u);
  EXPECT_EQ(names(), (std::vector<std::string>{"chained", "elsewhere", "relative"}));

  // A link to a file not there yet creates that file.
  fs::create_symlink("elsewhere/later.json", folder_ / "dangling");
  // A dangling link's destination is created, and the link itself is left alone.
  ASSERT_TRUE(write_file_atomically(folder_ / "dangling", "later").ok());
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling"));
  EXPECT_EQ(testing::file_bytes(folder_ / "elsewhere" / "later.json"), "later");
}

// Covers a fifo, a directory, a link to a character device and a link that names itself. Each
// write fails, and the checks after the loop show that none of them was replaced or removed.
TEST_F(AtomicFile, RefusesTargetsThatAreNotRegularFiles) {
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder" / "inside");
  fs::create_symlink("/dev/null", folder_ / "device");
  fs::create_symlink("loop", folder_ / "loop");
  for (const char* name : {"fifo", "folder", "device", "loop"}) {
    EXPECT_FALSE(write_file_atomically(folder_ / name, "bytes").ok()) << name;
  }
  EXPECT_FALSE(write_file_atomically("/dev/null", "bytes").ok());
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder" / "inside"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "device"));
  EXPECT_EQ(names(), (std::vector<std::string>{"device", "fifo", "folder", "loop"}));
}

// One race scenario: whether the target exists beforehand, whether the planted link names an
// existing file, and whether renameat2 fails as unsupported.
struct LinkRace {
  const char* name;
  bool target_exists;
  bool link_names_a_file;
  bool renameat2_missing;
};

// In each case the hook replaces the target with a link into outside/ just before the writer's
// rename. The write must fail, the link must stay, and the file it names must keep its bytes and
// mode, or must not come into being at all if the link dangles.
TEST_F(AtomicFile, ALinkMadeWhileWritingIsRefusedAndWhatItNamesIsUntouched) {
  const ScopedUmask umask(022);
  for (const LinkRace& race : {LinkRace{"replacing the target", true, true, false},
                               LinkRace{"where no target was", false, true, false},
                               LinkRace{"dangling, where no target was", false, false, false},
                               LinkRace{"dangling, replacing the target", true, false, false},
                               LinkRace{"replacing the target, without renameat2", true, true, true},
                               LinkRace{"dangling, where no target was, without renameat2", false, false, true}}) {
    SCOPED_TRACE(race.name);
    renameat2_missing = race.renameat2_missing;
    // The folder is rebuilt for each case so one case's link cannot affect the next.
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "outside");
    const fs::path target = folder_ / "backup.json";
    const fs::path named = folder_ / "outside" / "notes.txt";
    if (race.target_exists) testing::put_file(target, "old");
    if (race.link_names_a_file) {
      testing::put_file(named, "a person's notes");
      ASSERT_EQ(::chmod(named.c_str(), 0644), 0);
    }
    // Captures by reference. Both paths outlive the hook, which runs inside write_file_atomically
    // within the same iteration.
    before_rename = [&] {
      fs::remove(target);
      fs::create_symlink(named, target);
    };
    rename_armed = true;

    EXPECT_FALSE(write_file_atomically(target, "new").ok());
    // False here means the writer reached a rename call and the hook ran.
    EXPECT_FALSE(rename_armed);
    ASSERT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(fs::read_symlink(target), named);
    if (race.link_names_a_file) {
      EXPECT_EQ(testing::file_bytes(named), "a person's notes");
      EXPECT_EQ(mode_of(named), 0644u);
    } else {
      // symlink_status does not follow links, so this shows nothing at all was created at the
      // named path.
      EXPECT_FALSE(fs::exists(fs::symlink_status(named)));
    }
    // No temporary is left next to the target.
    EXPECT_EQ(names(), (std::vector<std::string>{"backup.json", "outside"}));
  }
}

// With renameat2 failing every time, the first write creates the file and the second replaces it,
// keeping the 0640 set between the two writes.
TEST_F(AtomicFile, WithoutRenameat2TheFileIsStillReplacedOrCreated) {
  renameat2_missing = true;
  const fs::path target = folder_ / "backup.json";
  ASSERT_TRUE(write_file_atomically(target, "first").ok());
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(write_file_atomically(target, "second").ok());
  EXPECT_EQ(testing::file_bytes(target), "second");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

// The content shrinks from 5000 bytes to 3, then to 0. An exact match shows no tail of the old
// content survives.
TEST_F(AtomicFile, ReplacesAnExistingFile) {
  const fs::path target = folder_ / "backup.json";
  testing::put_file(target, std::string(5000, 'o'));
  ASSERT_TRUE(write_file_atomically(target, "new").ok());
  EXPECT_EQ(testing::file_bytes(target), "new");
  ASSERT_TRUE(write_file_atomically(target, "").ok());
  EXPECT_EQ(testing::file_bytes(target), "");
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

// The limit object is scoped, so it ends before the checks read the folder. The old content must
// be intact and the failed write must leave no temporary.
TEST_F(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path target = folder_ / "backup.json";
  testing::put_file(target, "old backup");
  {
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(write_file_atomically(target, std::string(100'000, 'n')).ok());
  }
  EXPECT_EQ(testing::file_bytes(target), "old backup");
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

// Refused: a missing parent folder, a bare name with no folder part, and a path whose file name is
// empty. Nothing may be created in any of these cases.
TEST_F(AtomicFile, RefusesTargetsWithoutAFolder) {
  EXPECT_FALSE(write_file_atomically(folder_ / "missing" / "backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically("backup.json", "bytes").ok());
  EXPECT_FALSE(write_file_atomically(folder_ / "", "bytes").ok());
  EXPECT_TRUE(names().empty());
}

// Temporary names as the writer makes them, as a killed writer leaves them.
constexpr const char* kLeftover = ".nimbrel-0f3c2b1a-9d8e-4c7b-a6f5-e4d3c2b1a098";
constexpr const char* kOtherLeftover = ".nimbrel-7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d";

// The write to backup.json clears leftovers only in its own folder. A regular file is removed only
// when its name matches the writer's form exactly; its content and a 0400 mode do not matter.
// Near-miss names stay, and so do a directory, a link and a fifo with matching names. Files inside
// subfolders stay too.
TEST_F(AtomicFile, TheNextWriteRemovesLeftTemporariesAndNothingElse) {
  // Removed: regular files named exactly as temporaries, whatever their content or mode.
  testing::put_file(folder_ / kLeftover, "half a backu");
  testing::put_file(folder_ / kOtherLeftover, "");
  ASSERT_EQ(::chmod((folder_ / kOtherLeftover).c_str(), 0400), 0);
  // Kept: names that only look like one, and entries that are not regular files.
  const std::vector<std::string> kept_files = {
      ".nimbrel-0F3C2B1A-9D8E-4C7B-A6F5-E4D3C2B1A098",  // not as the writer writes it
      ".nimbrel-0f3c2b1a-9d8e-1c7b-a6f5-e4d3c2b1a098",  // not version 4
      ".nimbrel-0f3c2b1a9d8e4c7ba6f5e4d3c2b1a098",      // no hyphens
      ".nimbrel-0f3c2b1a-9d8e-4c7b-a6f5-e4d3c2b1a098.json",
      "nimbrel-0f3c2b1a-9d8e-4c7b-a6f5-e4d3c2b1a098",
      ".nimbrel-notes",
      "notes.txt",
  };
  for (const auto& name : kept_files) testing::put_file(folder_ / name, "a person's file");
  const std::string folder_name = ".nimbrel-11111111-2222-4333-8444-555555555555";
  fs::create_directories(folder_ / folder_name);
  // Checked at the end: cleanup does not descend into a subfolder even when the subfolder's name
  // matches.
  testing::put_file(folder_ / folder_name / kLeftover, "in another folder");
  const std::string link_name = ".nimbrel-66666666-7777-4888-9999-aaaaaaaaaaaa";
  // The link's name matches the form but it is not a regular file, so it stays, and notes.txt
  // keeps its content.
  fs::create_symlink("notes.txt", folder_ / link_name);
  const std::string fifo_name = ".nimbrel-bbbbbbbb-cccc-4ddd-aeee-ffffffffffff";
  ASSERT_EQ(::mkfifo((folder_ / fifo_name).c_str(), 0600), 0);

  ASSERT_TRUE(write_file_atomically(folder_ / "backup.json", "new").ok());
  std::vector<std::string> expected = kept_files;
  // Expected result: the near-miss files, the three non-regular entries with matching names, and
  // the new target.
  for (const auto& name : {folder_name, link_name, fifo_name, std::string("backup.json")}) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  for (const auto& name : kept_files) EXPECT_EQ(testing::file_bytes(folder_ / name), "a person's file") << name;
  EXPECT_TRUE(fs::exists(folder_ / folder_name / kLeftover));
}

// A writer holds the folder's lock shared while its temporary file exists, in any process.
class LiveWriter {
 public:
  // The lock belongs to this open file description, so it holds until the destructor closes the
  // descriptor.
  explicit LiveWriter(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_SH), 0);
  }
  ~LiveWriter() { ::close(fd_); }
  LiveWriter(const LiveWriter&) = delete;
  LiveWriter& operator=(const LiveWriter&) = delete;

 private:
  int fd_;
};

// While another holder keeps the shared lock, the leftover is not removed. Once that holder
// closes, the next write removes it.
TEST_F(AtomicFile, TheTemporaryOfALiveWriterStays) {
  {
    const LiveWriter other(folder_);
    testing::put_file(folder_ / kLeftover, "being written");
    ASSERT_TRUE(write_file_atomically(folder_ / "backup.json", "new").ok());
    EXPECT_EQ(names(), (std::vector<std::string>{kLeftover, "backup.json"}));
  }
  // Once that writer is gone, its file is a leftover.
  ASSERT_TRUE(write_file_atomically(folder_ / "backup.json", "newer").ok());
  EXPECT_EQ(names(), std::vector<std::string>{"backup.json"});
}

// Eight threads each write 40 times to their own file in one folder. Every write must succeed, no
// temporary may remain, and the planted leftover must be gone. Each file must end holding "39".
TEST_F(AtomicFile, WritersInOneFolderDoNotRemoveEachOthersTemporaries) {
  constexpr int kWriters = 8, kWrites = 40;
  testing::put_file(folder_ / kLeftover, "left");
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> writers;
  for (int writer = 0; writer < kWriters; ++writer) {
    // Each thread updates only its own slot in failures, so the threads share no counter.
    writers.emplace_back([&, writer] {
      const fs::path target = folder_ / ("file-" + std::to_string(writer));
      for (int write = 0; write < kWrites; ++write) {
        if (!write_file_atomically(target, std::to_string(write)).ok()) ++failures[writer];
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
  std::vector<std::string> expected;
  for (int writer = 0; writer < kWriters; ++writer) expected.push_back("file-" + std::to_string(writer));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(), expected);
  for (const auto& name : expected) EXPECT_EQ(testing::file_bytes(folder_ / name), std::to_string(kWrites - 1));
}

}  // namespace
}  // namespace nimbrel::common
