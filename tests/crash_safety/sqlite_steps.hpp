#pragma once
// Kills this process with SIGKILL just before a chosen change that SQLite makes to its files, so
// a crash test can stop a database write at each of its steps in turn rather than at moments.
namespace nimbrel::testing {

// Makes SQLite's file access count, in every connection opened from now on, each step that
// changes a file: a file created, written, truncated, flushed or deleted. Counting starts at
// start_counting_sqlite_steps(); the process kills itself before step `kill_before` (from 1).
// For a crash child only: it stays for the life of the process.
void kill_before_sqlite_step(int kill_before);
void start_counting_sqlite_steps();

}  // namespace nimbrel::testing
