/*
 * Turns an update snapshot into the compact JSON text the page receives. phase_text names each
 * phase, and snapshot_json fills an insertion-ordered object key by key, using or_null so each
 * empty optional becomes null.
 */
#include "desktop_updates/snapshot_json.hpp"

#include <nlohmann/json.hpp>

namespace nimbrel::desktop_updates {
namespace {

using Ordered = nlohmann::ordered_json;

template <class T>
Ordered or_null(const std::optional<T>& value) {
  // A default-constructed JSON value is null, so an absent field is written as null rather than
  // left out.
  return value ? Ordered(*value) : Ordered();
}

}  // namespace

std::string_view phase_text(Phase phase) {
  switch (phase) {
    case Phase::idle: return "idle";
    case Phase::checking: return "checking";
    case Phase::current: return "current";
    case Phase::available: return "available";
    case Phase::downloading: return "downloading";
    case Phase::ready: return "ready";
    case Phase::installing: return "installing";
    case Phase::installed: return "installed";
    case Phase::error: return "error";
  }
  // Reached only for a value outside the listed enumerators, which then reads as an error phase.
  return "error";
}

std::string snapshot_json(const UpdateSnapshot& snapshot) {
  // ordered_json keeps keys in insertion order, so the text follows the order of the assignments
  // below rather than being sorted.
  Ordered json = Ordered::object();
  json["phase"] = phase_text(snapshot.phase);
  json["currentVersion"] = snapshot.current_version;
  json["version"] = or_null(snapshot.version);
  json["notes"] = or_null(snapshot.notes);
  json["token"] = or_null(snapshot.token);
  json["downloaded"] = snapshot.downloaded;
  json["total"] = or_null(snapshot.total);
  // The error code goes out as its text from common::code_text, or as null when there is none.
  json["error"] = snapshot.error ? Ordered(common::code_text(*snapshot.error)) : Ordered();
  // The texts were read by the strict reader or made here, so they are valid UTF-8; replace
  // rather than throw all the same.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nimbrel::desktop_updates
