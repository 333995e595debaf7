/*
 * Tests read_update_request on desktop_update calls whose single "request" argument holds JSON
 * text. Every op is read, and download and install need a text token and no further key. The other
 * ops ignore any further keys. Every refusal carries no code and the invalid-args text naming the
 * request argument.
 */
#include "desktop_updates/update_request.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_app.hpp"

namespace nimbrel::desktop_updates {
namespace {

// A null responder suffices, since these tests only read the returned request.
desktop::Invoke call_with(std::string request_text) {
  return desktop::Invoke{"desktop_update", desktop::Arguments({{"request", request_text}}), "main", nullptr};
}

TEST(UpdateRequest, ReadsEveryOp) {
  const std::pair<const char*, Op> cases[] = {
      {R"({"op":"status"})", Op::status},
      {R"({"op":"check"})", Op::check},
      {R"({"op":"cancel"})", Op::cancel},
      {R"({"op":"download","token":"abc"})", Op::download},
      {R"({"token":"abc","op":"install"})", Op::install},
  };
  for (const auto& [text, op] : cases) {
    auto request = read_update_request(call_with(text));
    ASSERT_TRUE(request) << text;
    EXPECT_EQ(request->op, op) << text;
    // A token is read only for download and install. Key order does not matter, as the install
    // case puts the token first.
    EXPECT_EQ(request->token.has_value(), op == Op::download || op == Op::install) << text;
  }
}

TEST(UpdateRequest, OpsWithoutATokenIgnoreFurtherKeys) {
  // Even a non-text token or an array value is ignored for these ops.
  for (const char* text : {R"({"op":"status","token":"x"})", R"({"op":"check","extra":[1]})",
                           R"({"op":"cancel","token":5})"}) {
    auto request = read_update_request(call_with(text));
    ASSERT_TRUE(request) << text;
    EXPECT_FALSE(request->token) << text;
  }
}

TEST(UpdateRequest, RefusesWithTheInvalidArgumentsText) {
  for (const char* text : {
           R"({"op":"download"})",                       // token missing
           R"({"op":"install","token":"t","extra":1})",  // a further key
           R"({"op":"download","token":7})",             // token not text
           R"({"op":"upgrade"})",                        // unknown op
           R"({"op":"Status"})",
           R"({"token":"t"})",
           R"(["op","status"])",
           R"("status")",
           R"({"op":"download","token":"a","token":"b"})",  // repeated key
       }) {
    auto request = read_update_request(call_with(text));
    ASSERT_FALSE(request) << text;
    // The error carries no code, only text, so the caller gets the invalid-args message itself.
    EXPECT_EQ(request.error().code(), nullptr) << text;
    EXPECT_TRUE(request.error().text().starts_with("invalid args `request` for command `desktop_update`: "))
        << request.error().text();
  }
  auto missing = read_update_request(desktop::Invoke{"desktop_update", desktop::Arguments(), "main", nullptr});
  ASSERT_FALSE(missing);
  // Only the prefix up to the command name is checked here.
  EXPECT_TRUE(missing.error().text().starts_with("invalid args `request` for command `desktop_update`"));
}

}  // namespace
}  // namespace nimbrel::desktop_updates
