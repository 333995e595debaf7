// nimbrel-harness: the real dispatcher and setup over headless ports. Reads one call per line,
// {"cmd": "...", "args": {...}, "label": ..., "window": "main", "origin": "nimbrel://localhost"},
// and prints each answer as {"label": ..., "ok": true, "value": ...} or {"label": ..., "ok": false,
// "error": "..."}; events and notifications come as their own lines.
#include <cstdio>

#include "desktop/headless/headless_framework.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  auto options = nimbrel::desktop::headless::parse_headless_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "nimbrel-harness: %s\n", options.error().c_str());
    return 2;
  }
  nimbrel::desktop::headless::HeadlessFramework framework(std::move(options).value());
  nimbrel::lib::run(framework);
}
