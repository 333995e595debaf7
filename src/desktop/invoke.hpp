#pragma once
// One command call from the page, as the desktop layer hands it to the application.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json_reader.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::desktop {

using common::Json;

// A JSON value already written as text, so that answers with a declared key order (snapshots,
// options) keep it; documents are written with their keys in ascending order. Answers may carry
// decrypted records, so the text lives in wiped memory up to the desktop layer's hand-over.
struct JsonText {
  common::SecureString text;
};

inline JsonText json_text(std::string_view text) { return {common::SecureString(text)}; }
inline JsonText to_json_text(const Json& value) { return json_text(value.dump()); }

// Answers one call exactly once; implementations may be called from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(JsonText value) = 0;
  virtual void reject(std::string text) = 0;
};

// The call's named arguments, each kept as the JSON text the page sent, so that every decoder
// reads its own argument strictly (duplicate keys, depth) with the one JSON reader. The texts may
// carry passphrases, so they live in wiped memory.
using ArgumentMembers = std::vector<std::pair<std::string, common::SecureString>>;

// A member's name, and where its value's text lies in the arguments' text.
struct ArgumentSpan {
  std::string name;
  std::size_t at = 0;
  std::size_t size = 0;
};

class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(const ArgumentMembers& members) {
    for (const auto& [name, text] : members) add(name, text);
  }
  // For texts that carry no secret (tests).
  explicit Arguments(const std::vector<std::pair<std::string, std::string>>& members) {
    for (const auto& [name, text] : members) add(name, text);
  }
  // The members as they lie in `text`, kept whole, so that no member is copied out of it.
  Arguments(common::SecureString text, std::vector<ArgumentSpan> members)
      : text_(std::move(text)), members_(std::move(members)) {}

  // The text of the arguments object as it came, not yet read: the dispatcher reads it where the
  // command runs, so that a spawned command's text is parsed on the pool. It has no members until
  // then.
  static Arguments unread(common::SecureString text) {
    Arguments args;
    args.unread_ = std::move(text);
    return args;
  }
  std::optional<common::SecureString> take_unread() { return std::exchange(unread_, std::nullopt); }

  std::optional<std::string_view> find(std::string_view key) const {
    for (const auto& member : members_) {
      if (member.name == key) return std::string_view(text_).substr(member.at, member.size);
    }
    return std::nullopt;
  }

 private:
  void add(const std::string& name, std::string_view text) {
    members_.push_back({name, text_.size(), text.size()});
    text_.append(text);
  }

  common::SecureString text_;
  std::vector<ArgumentSpan> members_;
  std::optional<common::SecureString> unread_;
};

struct Invoke {
  std::string command;
  Arguments args;
  std::string window_label;
  std::shared_ptr<Responder> responder;
};

}  // namespace nimbrel::desktop
