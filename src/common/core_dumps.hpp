#pragma once
// Keeps the process out of core dumps while a secret is held in plain form (an open tracker
// session holds its key and may hold decrypted records). While any `NoCoreDumps` lives the
// process is not dumpable: no core file is written and no other process of the user may attach
// to it or read its memory. When the last one ends, the setting the process had before returns.
// Every one holds but those moved from.
namespace nimbrel::common {

class NoCoreDumps {
 public:
  NoCoreDumps();
  ~NoCoreDumps();
  NoCoreDumps(const NoCoreDumps&);
  NoCoreDumps(NoCoreDumps&& other) noexcept;
  NoCoreDumps& operator=(const NoCoreDumps&);
  NoCoreDumps& operator=(NoCoreDumps&& other) noexcept;

 private:
  bool held_;
};

}  // namespace nimbrel::common
