/*
 * Tests read_tracker_request, which takes the request text and answers an optional request
 * variant. A request is either an object whose "op" names the operation and whose other members
 * are exactly that operation's fields, or an array of the op name followed by the fields in
 * declared order. Repeated, extra or missing fields are refused, as are wrong types, wrong letter
 * case, and trailing text other than space, tab, line feed or carriage return. Duplicate keys are
 * refused among the request's own members but not inside the records document.
 */
#include "private_logging/tracker_request_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace nimbrel::private_logging {
namespace {

namespace ls = logging_service;

// One request text and whether the reader should accept it.
struct Case {
  std::string text;
  bool accepted;
};

TEST(ReadTrackerRequest, AcceptsExactlyTheFieldsOfEachOperation) {
  // Each accepted form is paired with near misses. For unlock, a missing secret, a number for the
  // secret, and arrays of two or four elements are all refused.
  const Case cases[] = {
      {R"({"op":"status"})", true},
      {R"({"op":"lock"})", true},
      {R"(["status"])", true},
      {R"({"op":"unlock","expected":"r","secret":"s"})", true},
      {R"({"secret":"s","op":"unlock","expected":"r"})", true},  // "op" may stand anywhere
      {R"(["unlock","r","s"])", true},
      {R"({"op":"enroll","expected":"r","secret":"s","consent":false})", true},
      {R"({"op":"save","expected":"r","lease":"l","records":null})", true},
      {R"({"op":"save","expected":"r","lease":"l","records":{"a":1,"a":2}})", true},  // the document keeps the last
      {R"({"op":"delete","expected":"r","lease":"l"})", true},
      {R"({"op":"touch","lease":"l"})", true},
      {R"({"op":"change-secret","expected":"r","lease":"l","old":"o","secret":"s"})", true},
      {R"({"op":"forget","expected":"r","confirmation":"c"})", true},
      {R"({"op":"export","expected":"r","lease":"l","secret":"s"})", true},
      {R"({"op":"preview-restore","expected":"r","lease":"l","secret":"s","backup":"b"})", true},
      {R"({"op":"restore","expected":"r","lease":"l","token":"t"})", true},
      {" \t\r\n{\"op\":\"status\"} \t\r\n", true},

      {R"({"op":"status","x":1})", false},               // a member besides op
      {R"({"op":"lock","lease":"l"})", false},
      {R"({"op":"Status"})", false},                     // letter case
      {R"({"op":"status","op":"status"})", false},       // op repeated
      {R"({"op":"touch","lease":"l","lease":"l"})", false},
      {R"({"op":"unlock","expected":"r"})", false},      // a field missing
      {R"({"op":"unlock","expected":"r","secret":1})", false},
      {R"({"op":"enroll","expected":"r","secret":"s","consent":"yes"})", false},
      {R"({"op":"save","expected":"r","lease":"l"})", false},
      {R"({"expected":"r","secret":"s"})", false},       // no op
      {R"({"op":null})", false},
      {R"(["unlock","r"])", false},                      // array too short
      {R"(["unlock","r","s","x"])", false},
      {R"(["touch",1])", false},
      {R"([])", false},
      {R"("status")", false},
      {R"({"op":"status"}x)", false},
      {"{\"op\":\"status\"}\f", false},                 // only space, tab, line feed, carriage return
      {"{\"op\":\"status\"}\v", false},
      {R"({"op":"status"}{})", false},
      {"", false},
  };
  // Only whether a request comes back is checked here; the values of the fields are checked in the
  // next test.
  for (const auto& c : cases) EXPECT_EQ(read_tracker_request(c.text).has_value(), c.accepted) << c.text;
}

TEST(ReadTrackerRequest, ReadsTheArrayFormInDeclaredOrder) {
  // The array's elements fill the fields in order: the expected revision, the lease, the old
  // secret, then the new one.
  auto request = read_tracker_request(R"(["change-secret","rev","lease","old secret","new secret"])");
  ASSERT_TRUE(request);
  // get_if answers null when the variant holds another request, so a wrong operation fails the
  // assertion rather than reading the wrong alternative.
  const auto* change = std::get_if<ls::ChangeSecretRequest>(&*request);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->expected, "rev");
  EXPECT_EQ(change->lease, "lease");
  EXPECT_EQ(change->old, "old secret");
  EXPECT_EQ(change->secret, "new secret");

  // In the enroll array the fourth element is the boolean consent.
  auto enroll = read_tracker_request(R"(["enroll","rev","pass",true])");
  ASSERT_TRUE(enroll);
  ASSERT_TRUE(std::holds_alternative<ls::EnrollRequest>(*enroll));
  EXPECT_TRUE(std::get<ls::EnrollRequest>(*enroll).consent);
}

}  // namespace
}  // namespace nimbrel::private_logging
