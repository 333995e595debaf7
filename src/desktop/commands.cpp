#include "desktop/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

namespace nimbrel::desktop {
namespace {

void report_exception(const Invoke& call, const char* what) {
  std::fprintf(stderr, "command %s failed with an exception: %s\n", call.command.c_str(), what);
}

Answer run_guarded(App& app, CommandFn fn, const Invoke& call) {
  try {
    return fn(app, call);
  } catch (const std::exception& error) {
    report_exception(call, error.what());
  } catch (...) {
    report_exception(call, "unknown exception");
  }
  return common::fail(common::Code::failed);
}

}  // namespace

void answer_call(App& app, CommandFn fn, const Invoke& call) {
  Answer answer = run_guarded(app, fn, call);
  if (answer) {
    call.responder->resolve(std::move(answer).value());
  } else {
    call.responder->reject(answer.error().text());
  }
}

bool dispatch(std::span<const CommandEntry> table, App& app, Invoke& call) {
  auto found = std::find_if(table.begin(), table.end(), [&](const CommandEntry& entry) { return entry.name == call.command; });
  if (found == table.end()) return false;
  if (found->run == Run::inline_call) {
    answer_call(app, found->fn, call);
    return true;
  }
  auto task = [&app, fn = found->fn, owned = std::make_shared<Invoke>(std::move(call))] { answer_call(app, fn, *owned); };
  if (found->run == Run::task) {
    app.tasks.spawn(std::move(task));
  } else {
    app.tasks.spawn_blocking(std::move(task));
  }
  return true;
}

}  // namespace nimbrel::desktop
