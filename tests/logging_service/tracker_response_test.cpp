/*
 * Checks the JSON text written for a tracker response: the tests expect keys in the order state,
 * revision, records, lease, with records and lease written as null when absent, backup and preview
 * added only when set, and the records document keeping its own key order.
 */
#include "logging_service/tracker_response.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel::logging_service {
namespace {

// Copies the secure result's bytes into a plain string so the expectations can compare text.
std::string text_of(const TrackerResponse& response) {
  const common::SecureString text = write_tracker_response(response);
  return std::string(text.data(), text.size());
}

TEST(WriteTrackerResponse, LockedWritesNullRecordsAndLeaseAndLeavesTheRestOut) {
  TrackerResponse response;
  response.state = TrackerState::locked;
  response.revision = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
  EXPECT_EQ(text_of(response),
            R"({"state":"locked","revision":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","records":null,"lease":null})");
}

TEST(WriteTrackerResponse, KeysInFixedOrderWhileTheDocumentKeepsItsOwnOrder) {
  TrackerResponse response;
  response.state = TrackerState::unlocked;
  response.revision = "r";
  common::SecretJson records = common::SecretJson::object();
  records["schemaVersion"] = 3;
  records["entries"] = common::SecretJson::array();
  records["dailyLogs"] = common::SecretJson::array();
  response.records = records;
  response.lease = "l";
  response.backup = "TkJSTExPRw==";
  response.preview = RestorePreview{"t", 2, 5, 1, true};
  EXPECT_EQ(text_of(response),
            R"({"state":"unlocked","revision":"r","records":{"schemaVersion":3,"entries":[],"dailyLogs":[]},)"
            R"("lease":"l","backup":"TkJSTExPRw==",)"
            R"("preview":{"token":"t","sessions":2,"entries":5,"expired":1,"active":true}})");
}

TEST(WriteTrackerResponse, StrayBytesInAStoredRevisionDoNotStopTheAnswer) {
  TrackerResponse response;
  response.state = TrackerState::off;
  response.revision = std::string("ab\xff\"", 4);
  // The invalid byte 0xff comes out as the three-byte replacement character U+FFFD and the quote
  // is escaped, so a bad stored revision still yields valid JSON.
  EXPECT_EQ(text_of(response), "{\"state\":\"off\",\"revision\":\"ab\xef\xbf\xbd\\\"\",\"records\":null,\"lease\":null}");
}

}  // namespace
}  // namespace nimbrel::logging_service
