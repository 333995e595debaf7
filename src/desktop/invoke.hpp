#pragma once
// One command call from the page, as the desktop layer hands it to the application.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_reader.hpp"

namespace nimbrel::desktop {

using common::Json;

// A JSON value already written as text, so that answers with a declared key order (snapshots,
// options) keep it; documents are written with their keys in ascending order.
struct JsonText {
  std::string text;
};

inline JsonText to_json_text(const Json& value) { return {value.dump()}; }

// Answers one call exactly once; implementations may be called from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(JsonText value) = 0;
  virtual void reject(std::string text) = 0;
};

// The call's named arguments, read in one pass from the JSON text the page sent. Each value
// keeps its last repeated key and notes it, so that every decoder applies its own rules.
class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(std::vector<common::JsonMember> members) : members_(std::move(members)) {}

  const common::JsonMember* find(std::string_view key) const {
    for (const auto& member : members_) {
      if (member.name == key) return &member;
    }
    return nullptr;
  }

 private:
  std::vector<common::JsonMember> members_;
};

struct Invoke {
  std::string command;
  Arguments args;
  std::string window_label;
  std::shared_ptr<Responder> responder;
};

}  // namespace nimbrel::desktop
