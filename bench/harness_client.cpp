/*
 * Runs the harness as a child process joined by two pipes: calls go to its standard input and
 * answers come from its standard output. The constructor forks, rewires the child's descriptors
 * and environment, and execs the harness. `call` writes one labelled JSON line, then reads lines
 * until it finds the object carrying the same label. The destructor closes the input so the
 * harness ends, then reaps the child.
 */
#include "harness_client.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace nimbrel::bench {

HarnessClient::HarnessClient(const std::filesystem::path& harness, const std::filesystem::path& home) {
  int in[2];
  int out[2];
  // `in` carries our lines to the child's standard input; `out` carries its standard output back.
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // What the harness says on its own (observers left out without a bus) goes to a file.
    const int log = open((home.string() + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // When the log file cannot be opened, the child keeps the parent's standard error.
    if (log >= 0) dup2(log, 2);
    // The child closes all four original ends; if it kept a copy of in[1], its own input would
    // never reach end of file.
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("TZ", "Europe/Berlin", 1);
    execl(harness.c_str(), harness.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit skips the parent's buffered output and destructors.
    _exit(127);
  }
  close(in[0]);
  // Closing our copy of the write end lets getline see end of file once the child exits.
  close(out[1]);
  to_ = fdopen(in[1], "w");
  from_ = fdopen(out[0], "r");
}

HarnessClient::~HarnessClient() {
  // Input must be closed before waitpid, or waiting would block forever on a harness still
  // reading.
  if (to_ != nullptr) std::fclose(to_);  // end of input ends the harness
  if (from_ != nullptr) std::fclose(from_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

common::Json HarnessClient::call(const std::string& cmd, const std::string& args_json) {
  // Labels start at 1 and grow by one per call, so each answer can be matched to its own request.
  const long label = ++label_;
  const std::string line =
      "{\"cmd\":" + common::Json(cmd).dump() + ",\"args\":" + args_json + ",\"label\":" + std::to_string(label) + "}\n";
  if (std::fwrite(line.data(), 1, line.size(), to_) != line.size() || std::fflush(to_) != 0) {
    throw std::runtime_error("harness input closed");
  }
  char* buffer = nullptr;
  std::size_t capacity = 0;
  for (;;) {
    const ssize_t length = getline(&buffer, &capacity, from_);
    if (length < 0) {
      std::free(buffer);
      throw std::runtime_error("harness ended before answering " + cmd);
    }
    auto parsed = common::read_json(std::string_view(buffer, static_cast<std::size_t>(length)));
    // Lines that are not JSON objects, or lack this call's label, are skipped.
    if (!parsed || !parsed->is_object()) continue;
    const auto found = parsed->find("label");
    if (found == parsed->end() || *found != label) continue;  // an event or notification line
    std::free(buffer);
    return std::move(*parsed);
  }
}

}  // namespace nimbrel::bench
