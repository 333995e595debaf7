#pragma once
// A message bus of the test's own: a dbus-daemon on a socket in a fresh folder, stopped at the end.
#include <glib.h>

#include <string>

#include "fakes/temp_dir.hpp"

namespace nimbrel::testing {

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Empty when the daemon did not start.
  const std::string& address() const { return address_; }

 private:
  TempDir dir_;
  GPid pid_ = 0;
  std::string address_;
};

}  // namespace nimbrel::testing
