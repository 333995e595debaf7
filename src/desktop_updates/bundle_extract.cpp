/*
 * Unpacks an update package into an existing staging folder. walk_bundle hands each entry to
 * Unpacker::visit, which opens or creates the entry's parent folders one name at a time from the
 * root descriptor and then creates and writes the file. sync_folders flushes the created folders
 * and the root only after the walk and check_bundle_outcome succeed. Every failure answers
 * install_failed, and nothing written before it is removed here.
 */
#include "desktop_updates/bundle_extract.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "desktop_updates/bundle_walk.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::fail;
using Status = common::Result<void, Code>;

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kFileMode = 0644;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  // Assignment swaps, so the descriptor held before is closed when the moved-from object is
  // destroyed.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Every open is relative to a folder we opened ourselves and refuses to follow a symbolic link,
// so nothing can land outside the staging folder.
Fd open_folder(int parent, const char* name) {
  // A link at the name makes the open fail with an error other than ENOENT, so folder() never
  // creates over it.
  return Fd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

class Unpacker {
 public:
  explicit Unpacker(Fd root) : root_(std::move(root)) {}

  Status visit(const BundleEntry& entry, TarWalker& walker) {
    // A folder entry opens all of its names and a file entry all but the last: the file a/b/f
    // opens a/b.
    std::size_t folder_depth = entry.directory ? entry.components.size() : entry.components.size() - 1;
    auto parent = folder(entry.components, folder_depth);
    if (!parent.valid()) return fail(Code::install_failed);
    if (entry.directory) return {};
    return write_file(parent.get(), entry, walker);
  }

  // Folders are made durable once, after every file in them is written.
  Status sync_folders() {
    // The set orders a prefix before its longer paths, so each parent is flushed before its
    // children.
    for (const auto& path : made_) {
      auto fd = folder(path, path.size());
      if (!fd.valid() || ::fsync(fd.get()) != 0) return fail(Code::install_failed);
    }
    if (::fsync(root_.get()) != 0) return fail(Code::install_failed);
    return {};
  }

 private:
  // Opens (making where missing) the folder named by the first `depth` components.
  Fd folder(const std::vector<std::string>& components, std::size_t depth) {
    // Starts from a duplicate of the root, so closing the returned descriptor never closes root_;
    // depth 0 answers that duplicate.
    Fd current(::fcntl(root_.get(), F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < depth && current.valid(); ++i) {
      const char* name = components[i].c_str();
      Fd child = open_folder(current.get(), name);
      // Only a missing name is created; any other failure leaves child invalid, which ends the
      // loop and is what gets returned.
      if (!child.valid() && errno == ENOENT && ::mkdirat(current.get(), name, kFolderMode) == 0) {
        child = open_folder(current.get(), name);
        // The umask may have narrowed the mode.
        if (child.valid() && ::fchmod(child.get(), kFolderMode) != 0) child = Fd();
        // Records the prefix that was made, e.g. {a, b} at i = 1, so that sync_folders can reopen
        // it; the set keeps each folder once.
        made_.insert(std::vector<std::string>(components.begin(), components.begin() + static_cast<long>(i) + 1));
      }
      current = std::move(child);
    }
    return current;
  }

  Status write_file(int parent, const BundleEntry& entry, TarWalker& walker) {
    mode_t mode = entry.executable ? kExecutableMode : kFileMode;
    // O_EXCL makes a name that already exists, such as a repeated entry, fail instead of being
    // overwritten.
    Fd file(::openat(parent, entry.components.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.valid() || ::fchmod(file.get(), mode) != 0) return fail(Code::install_failed);
    if (entry.held_content) {
      if (!write_all(file.get(), *entry.held_content)) return fail(Code::install_failed);
    } else {
      // Without held content, the file is streamed in 64 KiB pieces until read_content answers 0.
      std::array<std::uint8_t, 65536> buffer;
      for (;;) {
        auto got = walker.read_content(buffer);
        if (!got) return fail(Code::install_failed);
        if (*got == 0) break;
        if (!write_all(file.get(), std::span(buffer).first(*got))) return fail(Code::install_failed);
      }
    }
    if (::fsync(file.get()) != 0) return fail(Code::install_failed);
    return {};
  }

  static bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      ssize_t written = ::write(fd, bytes.data(), bytes.size());
      // Interrupted writes are retried and short writes continue with the rest; a write of 0 bytes
      // counts as a failure.
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }

  Fd root_;
  std::set<std::vector<std::string>> made_;
};

}  // namespace

common::Result<void, Code> extract_update_bundle(std::span<const std::uint8_t> package, const std::filesystem::path& folder) {
  Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return fail(Code::install_failed);
  Unpacker unpacker(std::move(root));
  auto outcome = walk_bundle(package, [&](const BundleEntry& entry, TarWalker& walker) { return unpacker.visit(entry, walker); });
  // The version was judged by the check before; everything else is judged again here.
  if (!outcome || !check_bundle_outcome(*outcome, std::nullopt)) return fail(Code::install_failed);
  return unpacker.sync_folders();
}

}  // namespace nimbrel::desktop_updates
