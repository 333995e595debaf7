#pragma once
// Drives a nimbrel-harness process over its pipes: one call per line, waiting for its answer.
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/json_reader.hpp"

namespace nimbrel::bench {

class HarnessClient {
 public:
  // Starts the harness with its XDG folders and HOME under `home`.
  HarnessClient(const std::filesystem::path& harness, const std::filesystem::path& home);
  ~HarnessClient();
  HarnessClient(const HarnessClient&) = delete;
  HarnessClient& operator=(const HarnessClient&) = delete;

  // Sends {"cmd": cmd, "args": <args_json>, "label": n} and answers the answer line, parsed.
  common::Json call(const std::string& cmd, const std::string& args_json);

 private:
  pid_t pid_ = -1;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
  long label_ = 0;
};

}  // namespace nimbrel::bench
