#include "lib/dispatcher.hpp"

#include <algorithm>
#include <memory>

namespace nimbrel::lib {
namespace {

// Shorter and longer names than any command are not looked at.
constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 22;

void respond(const desktop::Invoke& call, Answer answer) {
  if (answer) {
    call.responder->resolve(std::move(answer).value());
  } else {
    call.responder->reject(answer.error());
  }
}

const CommandEntry* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  const auto table = command_table();
  auto found = std::find_if(table.begin(), table.end(), [&](const CommandEntry& entry) {
    return entry.name.size() == name.size() && entry.name == name;
  });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

bool invoke_handler(desktop::App& app, desktop::Invoke& call) {
  const CommandEntry* entry = find_command(call.command);
  if (entry == nullptr) return false;
  if (entry->run == Run::inline_call) {
    respond(call, entry->fn(app, call));
    return true;
  }
  auto task = [&app, fn = entry->fn, owned = std::make_shared<desktop::Invoke>(std::move(call))] {
    respond(*owned, fn(app, *owned));
  };
  if (entry->run == Run::task) {
    app.tasks.spawn(std::move(task));
  } else {
    app.tasks.spawn_blocking(std::move(task));
  }
  return true;
}

}  // namespace nimbrel::lib
