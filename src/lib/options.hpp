#pragma once

namespace nimbrel::lib {

// The three desktop options, in declared order.
struct Options {
  bool background = false;
  bool notifications = false;
  bool autostart = false;
};

}  // namespace nimbrel::lib
