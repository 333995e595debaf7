#pragma once
// A desktop layer without a display, for black-box tests: its "event loop" reads one command
// call per line from standard input, passes it through the same permission check and
// dispatcher as the window, and writes every answer, event and notification as a JSON line.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/framework.hpp"

namespace nimbrel::desktop::headless {

struct HeadlessOptions {
  std::optional<std::filesystem::path> open_file;  // what the open dialog answers
  std::optional<std::filesystem::path> save_file;  // what the save dialog answers
};

class HeadlessFramework final : public Framework {
 public:
  explicit HeadlessFramework(HeadlessOptions options);
  ~HeadlessFramework() override;

  common::Status build(Context context) override;
  int run_event_loop() override;

 private:
  struct Ports;
  void handle_line(const std::string& line);
  // Waits for the spawned commands, runs the exit hook and answers the status.
  int finish(int status);

  HeadlessOptions options_;
  std::unique_ptr<Context> context_;
  std::unique_ptr<Ports> ports_;
};

// Parses the named command-line options; unknown ones are an error.
common::Result<HeadlessOptions> parse_headless_options(int argc, char** argv);

}  // namespace nimbrel::desktop::headless
