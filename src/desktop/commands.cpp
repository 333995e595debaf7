/*
 * Runs commands and answers their callers. dispatch finds the call's entry by exact name, answers
 * inline entries at once, and otherwise moves the call into a shared Invoke owned by a pool task.
 * Every path goes through run_guarded, which turns any exception into one logged line and
 * Code::failed, and then respond, which resolves with the JSON value or rejects with the
 * rejection's text.
 */
#include "desktop/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "desktop/arguments.hpp"

namespace nimbrel::desktop {
namespace {

void report_exception(const Invoke& call, const char* what) {
  std::fprintf(stderr, "command %s failed with an exception: %s\n", call.command.c_str(), what);
}

template <class Body>
Answer run_guarded(const Invoke& call, Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    report_exception(call, error.what());
  } catch (...) {
    report_exception(call, "unknown exception");
  }
  // Reached only after one of the catches has logged the exception.
  return common::fail(common::Code::failed);
}

void respond(const Invoke& call, Answer answer) {
  if (answer) {
    call.responder->resolve(std::move(answer).value());
  } else {
    call.responder->reject(answer.error().text());
  }
}

// Reads a text that came unread first, on the thread the command runs on: a text near its limit
// takes a second to parse, which must not hold the thread that delivered it.
void answer_dispatched(App& app, CommandFn fn, Invoke& call) {
  respond(call, run_guarded(call, [&]() -> Answer {
            // Only arguments that came unread yield text here; the read arguments replace
            // call.args before the command sees them.
            if (auto text = call.args.take_unread()) {
              auto read = read_arguments(std::move(*text), call.command);
              // A text that fails to read is answered as a refusal through respond, so the caller
              // still gets exactly one answer.
              if (!read) return common::fail(Rejection::refusal(read.error()));
              call.args = std::move(*read);
            }
            return fn(app, call);
          }));
}

}  // namespace

void answer_call(App& app, CommandFn fn, const Invoke& call) {
  respond(call, run_guarded(call, [&] { return fn(app, call); }));
}

bool dispatch(std::span<const CommandEntry> table, App& app, Invoke& call) {
  auto found = std::find_if(table.begin(), table.end(), [&](const CommandEntry& entry) { return entry.name == call.command; });
  if (found == table.end()) return false;
  if (found->run == Run::inline_call) {
    answer_dispatched(app, found->fn, call);
    return true;
  }
  // The call is moved into shared ownership so the task holds it after dispatch returns; the
  // caller's Invoke is left moved-from.
  auto task = [&app, fn = found->fn, owned = std::make_shared<Invoke>(std::move(call))] {
    answer_dispatched(app, fn, *owned);
  };
  // Run::blocking, and any value other than task, goes to spawn_blocking.
  if (found->run == Run::task) {
    app.tasks.spawn(std::move(task));
  } else {
    app.tasks.spawn_blocking(std::move(task));
  }
  return true;
}

}  // namespace nimbrel::desktop
