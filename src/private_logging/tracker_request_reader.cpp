/*
 * Turns a request's text into one tracker request. The text is parsed into secret-holding JSON,
 * and the operation named by "op" or by the first array element selects an entry in a fixed table.
 * That entry's field names shape `Fields`, a name-to-value view built from either form. The
 * entry's build function then pulls each field with its expected type. Any mismatch in shape,
 * names, count or type yields nothing.
 */
#include "private_logging/tracker_request_reader.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json_reader.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::private_logging {
namespace {

using common::SecretJson;
using common::SecureString;
namespace ls = logging_service;

// The request's fields by name, whichever form the text took. Object keys are unique here: the
// reader refuses a repeated key at the top level.
class Fields {
 public:
  // From the object form: every member but "op".
  static Fields of_object(SecretJson& object) {
    Fields fields;
    for (auto& [name, value] : object.items()) {
      // Values are moved out of the parsed document, so secret strings keep their wiped storage
      // and are not copied.
      if (name != "op") fields.members_.emplace_back(SecureString(name), std::move(value));
    }
    return fields;
  }

  // From the array form: the elements after the operation name, named in declared order.
  static std::optional<Fields> of_array(SecretJson& array, const std::vector<std::string_view>& names) {
    // The count must match exactly; for example, "unlock" needs three elements, its name, then
    // "expected" and "secret".
    if (array.size() != names.size() + 1) return std::nullopt;
    Fields fields;
    std::size_t index = 1;
    for (std::string_view name : names) fields.members_.emplace_back(SecureString(name), std::move(array[index++]));
    return fields;
  }

  // Exactly these names, no other.
  bool exactly(const std::vector<std::string_view>& names) {
    // Top-level keys are unique, so an equal count plus every name present means the sets are
    // identical: an extra key or a missing one fails.
    if (members_.size() != names.size()) return false;
    for (std::string_view name : names) {
      if (find(name) == nullptr) return false;
    }
    return true;
  }

  std::optional<std::string> text(std::string_view name) {
    SecretJson* value = find(name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const auto& held = value->get_ref<const SecureString&>();
    // Copies the text into an ordinary string, unlike `secret`, which moves the wiped string out.
    return std::string(held.begin(), held.end());
  }

  std::optional<SecureString> secret(std::string_view name) {
    SecretJson* value = find(name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    // Moving empties the stored value, so each field must be read at most once per build.
    return std::move(value->get_ref<SecureString&>());
  }

  std::optional<bool> flag(std::string_view name) {
    SecretJson* value = find(name);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
  }

  std::optional<SecretJson> any(std::string_view name) {
    SecretJson* value = find(name);
    if (value == nullptr) return std::nullopt;
    // Passes the value through unchecked; its contents are the builder's concern.
    return std::move(*value);
  }

 private:
  SecretJson* find(std::string_view name) {
    for (auto& [key, value] : members_) {
      if (std::string_view(key) == name) return &value;
    }
    return nullptr;
  }

  std::vector<std::pair<SecureString, SecretJson>> members_;
};

// Every operation: its name, its fields in declared order, and how to build it from them.
using Build = std::optional<ls::TrackerRequest> (*)(Fields&);

template <class... T>
bool all(const std::optional<T>&... values) {
  // All accessors have already run by the time this is checked, so one missing field still leaves
  // the others read and moved out; the whole request is dropped anyway.
  return (values.has_value() && ...);
}

struct Operation {
  std::string_view name;
  std::vector<std::string_view> fields;
  Build build;
};

const std::array<Operation, 12>& operations() {
  // The table is built once on first use. Each entry's field order defines its array form, so
  // reordering a list changes which positions mean what in array requests.
  static const std::array<Operation, 12> table{{
      {"status", {}, [](Fields&) -> std::optional<ls::TrackerRequest> { return ls::StatusRequest{}; }},
      {"enroll", {"expected", "secret", "consent"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto secret = f.secret("secret");
         auto consent = f.flag("consent");
         // Any field of the wrong type, such as a numeric "consent", rejects the whole request.
         if (!all(expected, secret, consent)) return std::nullopt;
         return ls::EnrollRequest{std::move(*expected), std::move(*secret), *consent};
       }},
      {"unlock", {"expected", "secret"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto secret = f.secret("secret");
         if (!all(expected, secret)) return std::nullopt;
         return ls::UnlockRequest{std::move(*expected), std::move(*secret)};
       }},
      {"save", {"expected", "lease", "records"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         auto records = f.any("records");
         if (!all(expected, lease, records)) return std::nullopt;
         return ls::SaveRequest{std::move(*expected), std::move(*lease), std::move(*records)};
       }},
      {"delete", {"expected", "lease"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         if (!all(expected, lease)) return std::nullopt;
         return ls::DeleteRequest{std::move(*expected), std::move(*lease)};
       }},
      {"lock", {}, [](Fields&) -> std::optional<ls::TrackerRequest> { return ls::LockRequest{}; }},
      {"touch", {"lease"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto lease = f.text("lease");
         if (!all(lease)) return std::nullopt;
         return ls::TouchRequest{std::move(*lease)};
       }},
      {"change-secret", {"expected", "lease", "old", "secret"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         auto old = f.secret("old");
         auto secret = f.secret("secret");
         if (!all(expected, lease, old, secret)) return std::nullopt;
         return ls::ChangeSecretRequest{std::move(*expected), std::move(*lease), std::move(*old), std::move(*secret)};
       }},
      {"forget", {"expected", "confirmation"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto confirmation = f.text("confirmation");
         if (!all(expected, confirmation)) return std::nullopt;
         return ls::ForgetRequest{std::move(*expected), std::move(*confirmation)};
       }},
      {"export", {"expected", "lease", "secret"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         auto secret = f.secret("secret");
         if (!all(expected, lease, secret)) return std::nullopt;
         return ls::ExportRequest{std::move(*expected), std::move(*lease), std::move(*secret)};
       }},
      {"preview-restore", {"expected", "lease", "secret", "backup"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         auto secret = f.secret("secret");
         auto backup = f.text("backup");
         if (!all(expected, lease, secret, backup)) return std::nullopt;
         return ls::PreviewRestoreRequest{std::move(*expected), std::move(*lease), std::move(*secret),
                                          std::move(*backup)};
       }},
      {"restore", {"expected", "lease", "token"},
       [](Fields& f) -> std::optional<ls::TrackerRequest> {
         auto expected = f.text("expected");
         auto lease = f.text("lease");
         auto token = f.text("token");
         if (!all(expected, lease, token)) return std::nullopt;
         return ls::RestoreRequest{std::move(*expected), std::move(*lease), std::move(*token)};
       }},
  }};
  return table;
}

const Operation* operation_named(const SecretJson& name) {
  // A non-string operation name, such as a number, matches no entry.
  if (!name.is_string()) return nullptr;
  const auto& text = name.get_ref<const SecureString&>();
  for (const Operation& operation : operations()) {
    if (std::string_view(text) == operation.name) return &operation;
  }
  return nullptr;
}

}  // namespace

std::optional<ls::TrackerRequest> read_tracker_request(std::string_view text) {
  // Duplicate top-level keys fail here, which `Fields::exactly` relies on.
  auto value = common::read_secret_json(text, {.duplicates = common::DuplicateKeys::refuse_top_level});
  if (!value) return std::nullopt;

  std::optional<Fields> fields;
  const Operation* operation = nullptr;
  if (value->is_object()) {
    auto op = value->find("op");
    // An object without "op" or with an unknown operation is rejected before any field is touched.
    if (op == value->end()) return std::nullopt;
    operation = operation_named(*op);
    if (operation == nullptr) return std::nullopt;
    fields = Fields::of_object(*value);
    // Example: {"op":"touch","lease":"L","x":1} has two fields against one expected and is
    // refused.
    if (!fields->exactly(operation->fields)) return std::nullopt;
  } else if (value->is_array() && !value->empty()) {
    operation = operation_named((*value)[0]);
    if (operation == nullptr) return std::nullopt;
    fields = Fields::of_array(*value, operation->fields);
    if (!fields) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // Types are checked only here, so `{"op":"touch","lease":5}` passes the name checks but the
  // build returns nothing.
  return operation->build(*fields);
}

}  // namespace nimbrel::private_logging
