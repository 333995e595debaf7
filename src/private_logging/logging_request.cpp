#include "private_logging/logging_request.hpp"

#include <utility>
#include <variant>

#include "desktop/arguments.hpp"
#include "logging_service/private_logging.hpp"
#include "private_logging/run_logging_request.hpp"
#include "private_logging/session_watch.hpp"
#include "private_logging/tracker_request_reader.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

// The request text is read into wiped memory and released (wiped) on every path, refusals included.
desktop::Answer logging_request(desktop::App& app, const desktop::Invoke& call) {
  auto text = desktop::secret_string_arg(call, "request");
  if (!text) return common::fail(text.error());
  if (call.window_label != "main" || text->size() > kMaxRequestBytes) return common::fail(common::Code::denied);

  auto request = read_tracker_request(*text);
  if (!request) return common::fail(common::Code::invalid_data);

  // Registered by the setup hook before any command can arrive.
  auto tracker = app.states.get<ls::PrivateLogging>();
  if (!tracker) return common::fail(common::Code::failed);
  const auto captured = capture_generation(*tracker, *request);
  // The watch hears of a session before its key is derived, and of what the request left.
  const auto watch = app.states.get<SessionWatch>();
  const bool opens_session = std::holds_alternative<ls::EnrollRequest>(*request) ||
                             std::holds_alternative<ls::UnlockRequest>(*request);
  if (watch && opens_session) {
    // Under the tracker's lock like every report, and only while no lock event came after the
    // request was accepted: an invalidation's report is never followed by a stale opening.
    if (auto guard = tracker->state.lock(); guard && **guard && tracker->generation.load() == captured) {
      watch->changed(true);
    }
  }
  auto result = run_logging_request(*tracker, captured, std::move(*request), app.system);
  if (watch) {
    if (auto guard = tracker->state.lock(); guard && **guard) report_session(watch.get(), ***guard);
  }
  if (!result) return common::fail(result.error());
  return desktop::JsonText{ls::write_tracker_response(*result)};
}

}  // namespace nimbrel::private_logging
