#pragma once
// The fake ports over the application's real context (identity, allow-list, icon).
#include "fakes/fake_app.hpp"
#include "lib/context.hpp"

namespace nimbrel::testing {

struct ShellApp : FakeApp {
  ShellApp() : FakeApp(lib::make_context()) {}
};

}  // namespace nimbrel::testing
