#include "common/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/uuid.hpp"

namespace nimbrel::common {
namespace {

constexpr std::string_view kTemporaryPrefix = ".nimbrel-";

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // an error, or a write that accepts nothing
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The target's folder, open for the whole write: the temporary file is made, renamed and
// removed through it, and it carries the folder's lock until it is closed.
class OpenFolder {
 public:
  explicit OpenFolder(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  int fd() const { return fd_; }
  // Flushes the folder to the device and closes it, which releases the lock.
  bool sync_and_close() {
    const bool synced = sync(fd_);
    const int closed = ::close(fd_);
    fd_ = -1;
    return synced && closed == 0;
  }

 private:
  int fd_;
};

// Follows symbolic links from `target` to the path the write replaces: the first that is not a
// link, or does not exist yet.
Result<std::filesystem::path> resolve_links(std::filesystem::path target) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
      if (errno == ENOENT) return target;
      return fail("cannot inspect the target");
    }
    if (!S_ISLNK(info.st_mode)) return target;
    if (hops == kMaxLinks) return fail("too many symbolic links");
    std::string named(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target.c_str(), named.data(), named.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= named.size()) return fail("cannot read the symbolic link");
    named.resize(static_cast<std::size_t>(length));
    target = target.parent_path() / named;  // an absolute name replaces the folder
  }
}

// The names this writer gives its temporary files: the prefix and a version-4 UUID as
// random_uuid_v4 writes it (lower-case 8-4-4-4-12). Nothing else is taken for one.
bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return false;
  const std::string_view uuid = name.substr(kTemporaryPrefix.size());
  if (uuid.size() != 36) return false;
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    const char c = uuid[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return uuid[14] == '4';
}

// Removes the temporary files that writers which died left in the folder: regular files of this
// user under a temporary name. Called only while holding the folder's lock exclusively, so no
// live writer has one there. Failures leave the files for a later write.
void remove_leftovers(int folder_fd) {
  const int listing_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat info {};
    if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    ::unlinkat(folder_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

bool lock_folder(int folder_fd, int operation) {
  while (::flock(folder_fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Every writer holds its folder's lock shared from before its temporary file exists until after
// the rename. One that gets the lock exclusively first knows every temporary file there was left
// by a writer that died, removes them, then takes its shared lock. Where the file system has no
// such locks, nothing is removed. The lock goes with the descriptor.
void take_folder(int folder_fd) {
  if (lock_folder(folder_fd, LOCK_EX | LOCK_NB)) {
    remove_leftovers(folder_fd);
  } else if (errno != EWOULDBLOCK) {
    return;
  }
  (void)lock_folder(folder_fd, LOCK_SH);
}

enum class Replaced { done, changed, failed, stranded };

// Moves the temporary file to `name` while `name` is still a regular file, or still absent, as
// the caller found it: a link (or anything else) put there meanwhile is never replaced. Where the
// file system can swap two names in one step, the swap is made first and what it took out is
// looked at; a newcomer is swapped back. Elsewhere the name is looked at again just before a
// plain rename, so only a change in between those two calls gets through.
Replaced replace_target(int folder_fd, const std::string& temporary, const std::string& name, bool existed) {
  const char* from = temporary.c_str();
  const char* to = name.c_str();
  if (existed) {
    if (::renameat2(folder_fd, from, folder_fd, to, RENAME_EXCHANGE) == 0) {
      struct stat replaced {};
      if (::fstatat(folder_fd, from, &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode)) {
        ::unlinkat(folder_fd, from, 0);  // the old version; a failure leaves it for a later write
        return Replaced::done;
      }
      if (::renameat2(folder_fd, from, folder_fd, to, RENAME_EXCHANGE) != 0) return Replaced::stranded;
      return Replaced::changed;
    }
    if (errno == ENOENT) return Replaced::changed;
  } else {
    if (::renameat2(folder_fd, from, folder_fd, to, RENAME_NOREPLACE) == 0) return Replaced::done;
    if (errno == EEXIST) return Replaced::changed;
  }
  if (errno != EINVAL && errno != ENOSYS) return Replaced::failed;

  struct stat now {};
  const bool present = ::fstatat(folder_fd, to, &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!present && errno != ENOENT) return Replaced::failed;
  if (present != existed || (present && !S_ISREG(now.st_mode))) return Replaced::changed;
  return ::renameat(folder_fd, from, folder_fd, to) == 0 ? Replaced::done : Replaced::failed;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& given, std::string_view bytes, mode_t new_mode) {
  if (!given.has_filename() || given.parent_path().empty()) return fail("the target names no file in a folder");
  const auto resolved = resolve_links(given);
  if (!resolved) return fail(resolved.error());
  const std::filesystem::path& target = *resolved;
  if (!target.has_filename() || target.parent_path().empty()) return fail("the target names no file in a folder");
  const std::string name = target.filename();

  OpenFolder folder(target.parent_path());
  if (folder.fd() < 0) return fail("cannot open the target's folder");
  take_folder(folder.fd());

  // An existing file keeps its permission bits: a private file must not become readable by
  // others because it was saved again. The name is looked at without following a link: one
  // that appeared since the links were resolved is refused, not written through.
  struct stat existing {};
  const bool exists = ::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return fail("cannot inspect the target");
  if (exists && !S_ISREG(existing.st_mode)) return fail("the target is not a regular file");

  const std::string temporary = std::string(kTemporaryPrefix) + random_uuid_v4();
  int fd = ::openat(folder.fd(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    exists ? 0600 : new_mode);
  if (fd < 0) return fail("cannot create a temporary file beside the target");

  const auto abandon = [&](const char* reason) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(folder.fd(), temporary.c_str(), 0);
    return fail(reason);
  };
  if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0) return abandon("cannot keep the target's permissions");
  if (!write_all(fd, bytes)) return abandon("cannot write the temporary file");
  if (!sync(fd)) return abandon("cannot flush the temporary file");
  // A close error can report a lost write; it must fail before the target is replaced.
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon("cannot close the temporary file");
  switch (replace_target(folder.fd(), temporary, name, exists)) {
    case Replaced::done: break;
    case Replaced::changed: return abandon("the target changed while it was written");
    case Replaced::failed: return abandon("cannot move the file over the target");
    // The newcomer now carries the temporary name: it is left where it is, not removed.
    case Replaced::stranded: return fail("the target changed and could not be put back");
  }

  if (!folder.sync_and_close()) return fail("cannot flush the target's folder");
  return {};
}

}  // namespace nimbrel::common
