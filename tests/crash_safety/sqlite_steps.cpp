/*
 * Wraps the default SQLite VFS in a counting VFS registered as the new default: each file-creating
 * open, write, truncate, sync and delete first passes through step(), which after counting starts
 * raises SIGKILL at the chosen step. Each file is a CountingFile header followed, in the same
 * buffer, by the real VFS's file, and every wrapper method forwards to that real file's methods.
 * kill_before_sqlite_step must run before any connection opens, and start_counting_sqlite_steps
 * begins the count.
 */
#include "crash_safety/sqlite_steps.hpp"

#include <signal.h>
#include <sqlite3.h>

#include <cstdlib>

namespace nimbrel::testing {
namespace {

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs counting_vfs;
int kill_step = 0;
// Stays -1 until counting starts, so changes made during set-up are ignored; with kill_step 3 the
// process dies just before the third change after that.
int steps = -1;  // -1 until counting starts

void step() {
  if (steps < 0) return;
  // Pre-increment makes step 1 the first change; SIGKILL cannot be caught, so the process ends
  // before the real operation runs.
  if (++steps == kill_step) ::raise(SIGKILL);
}

// The real file follows the wrapper in the same allocation.
struct CountingFile {
  sqlite3_file base;
  // this + 1 addresses the bytes right after the wrapper, where szOsFile reserved room for the
  // real file object.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

CountingFile* counting(sqlite3_file* file) { return reinterpret_cast<CountingFile*>(file); }

int file_close(sqlite3_file* file) { return counting(file)->real()->pMethods->xClose(counting(file)->real()); }
int file_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return counting(file)->real()->pMethods->xRead(counting(file)->real(), buffer, amount, offset);
}
int file_write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  // Counted before forwarding, so a kill at this step leaves the write undone; truncate and sync
  // follow the same order.
  step();
  return counting(file)->real()->pMethods->xWrite(counting(file)->real(), buffer, amount, offset);
}
int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  step();
  return counting(file)->real()->pMethods->xTruncate(counting(file)->real(), size);
}
int file_sync(sqlite3_file* file, int flags) {
  step();
  return counting(file)->real()->pMethods->xSync(counting(file)->real(), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return counting(file)->real()->pMethods->xFileSize(counting(file)->real(), size);
}
int file_lock(sqlite3_file* file, int level) { return counting(file)->real()->pMethods->xLock(counting(file)->real(), level); }
int file_unlock(sqlite3_file* file, int level) {
  return counting(file)->real()->pMethods->xUnlock(counting(file)->real(), level);
}
int file_check_reserved(sqlite3_file* file, int* out) {
  return counting(file)->real()->pMethods->xCheckReservedLock(counting(file)->real(), out);
}
int file_control(sqlite3_file* file, int op, void* argument) {
  return counting(file)->real()->pMethods->xFileControl(counting(file)->real(), op, argument);
}
int file_sector_size(sqlite3_file* file) { return counting(file)->real()->pMethods->xSectorSize(counting(file)->real()); }
int file_characteristics(sqlite3_file* file) {
  return counting(file)->real()->pMethods->xDeviceCharacteristics(counting(file)->real());
}

// Version 1: no shared memory (the databases keep a rollback journal) and no memory mapping, so
// every change to a file goes through the methods above.
const sqlite3_io_methods counting_methods = {
    .iVersion = 1,
    .xClose = file_close,
    .xRead = file_read,
    .xWrite = file_write,
    .xTruncate = file_truncate,
    .xSync = file_sync,
    .xFileSize = file_size,
    .xLock = file_lock,
    .xUnlock = file_unlock,
    .xCheckReservedLock = file_check_reserved,
    .xFileControl = file_control,
    .xSectorSize = file_sector_size,
    .xDeviceCharacteristics = file_characteristics,
};

int vfs_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  // Any open that may create a file counts as a step, even when the file already exists.
  if (flags & SQLITE_OPEN_CREATE) step();
  CountingFile* wrapper = counting(file);
  // Cleared first so that, if the real open fails without setting its methods, SQLite sees none
  // and never calls close through the wrapper.
  wrapper->base.pMethods = nullptr;
  const int opened = real_vfs->xOpen(real_vfs, name, wrapper->real(), flags, out_flags);
  // The wrapper gets the counting methods only when the real file has methods to forward to.
  if (wrapper->real()->pMethods != nullptr) wrapper->base.pMethods = &counting_methods;
  return opened;
}

int vfs_delete(sqlite3_vfs*, const char* name, int sync_folder) {
  step();
  return real_vfs->xDelete(real_vfs, name, sync_folder);
}

}  // namespace

void kill_before_sqlite_step(int kill_before) {
  kill_step = kill_before;
  // A null name returns the current default VFS, which the copy keeps for every member not
  // overridden here.
  real_vfs = sqlite3_vfs_find(nullptr);
  if (real_vfs == nullptr) std::abort();
  counting_vfs = *real_vfs;
  // Each file buffer gets room for the wrapper followed by the real file, matching
  // CountingFile::real.
  counting_vfs.szOsFile = static_cast<int>(sizeof(CountingFile)) + real_vfs->szOsFile;
  counting_vfs.zName = "nimbrel-counting";
  // Cleared in the copy because registration links this VFS into SQLite's own list.
  counting_vfs.pNext = nullptr;
  counting_vfs.xOpen = vfs_open;
  counting_vfs.xDelete = vfs_delete;
  // Registered as the default, so connections opened without naming a VFS use the counting one.
  if (sqlite3_vfs_register(&counting_vfs, 1) != SQLITE_OK) std::abort();
}

void start_counting_sqlite_steps() { steps = 0; }

}  // namespace nimbrel::testing
