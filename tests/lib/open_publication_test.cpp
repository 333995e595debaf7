#include "lib/open_publication.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell_app.hpp"
#include "lib/dispatcher.hpp"

namespace nimbrel::lib {
namespace {

using common::Json;
using testing::ShellApp;
using testing::FakeOpener;
using testing::make_call;
using testing::responder_of;

// A catalogue with one source whose DOI is the given JSON string literal.
std::string catalog_with_doi(const std::string& doi_literal) {
  return R"({"sources": {"case2024": {"title": "T", "doi": )" + doi_literal + "}}}";
}

TEST(OpenPublication, OpensTheResolverAddressOfACatalogueSource) {
  ShellApp fake;
  auto call = make_call("open_publication", {{"publicationId", "liu2022"}});
  ASSERT_TRUE(invoke_handler(fake.app, call));
  EXPECT_EQ(responder_of(call).resolved_text, "null");
  ASSERT_EQ(fake.opener.opened.size(), 1u);
  EXPECT_EQ(fake.opener.opened[0], "https://doi.org/10.1056/NEJMoa2114833");
}

TEST(OpenPublication, DeniesKeysThatAreNoSourceOfTheCatalogue) {
  for (const char* key : {"", "unknown2020", "LIU2022", "liu2022 ", "sources", "doi", "12:12", "weight"}) {
    ShellApp fake;
    auto call = make_call("open_publication", {{"publicationId", key}});
    invoke_handler(fake.app, call);
    EXPECT_EQ(responder_of(call).rejected, "denied") << key;
    EXPECT_TRUE(fake.opener.opened.empty()) << key;
  }
}

TEST(OpenPublication, AppliesTheDoiRuleToTheStoredText) {
  struct Case {
    std::string doi_literal;
    bool opens;
  };
  const Case cases[] = {
      {R"j("10.1000/abc-DEF_9.x/y")j", true},
      {R"j("10.")j", true},
      {R"j("10.1000/a b")j", false},         // space
      {R"j("10.1000/a:b")j", false},         // colon
      {R"j("10.1000/a(b)")j", false},        // parentheses
      {R"j("10.1000/caf\u00e9")j", false},   // non-ASCII letter
      {R"j("10.1000/a?b=1")j", false},
      {R"j("10.1000/a#b")j", false},
      {R"j("10.1000/a%20b")j", false},
      {R"j("10.1000/a\\b")j", false},
      {R"j("10.1000/a\nb")j", false},
      {R"j("10")j", false},
      {R"j("11.1000/x")j", false},
      {R"j("doi:10.1000/x")j", false},
      {R"j("https://doi.org/10.1000/x")j", false},
      {R"j(" 10.1000/x")j", false},
      {R"j(10.1)j", false},  // a number, not a string
      {R"j(null)j", false},
      {R"j(["10.1000/x"])j", false},
  };
  for (const auto& c : cases) {
    FakeOpener opener;
    auto answer = open_publication_in(catalog_with_doi(c.doi_literal), opener, "case2024");
    if (c.opens) {
      ASSERT_TRUE(answer) << c.doi_literal;
      EXPECT_EQ(answer->text, "null");
      ASSERT_EQ(opener.opened.size(), 1u);
      EXPECT_EQ(opener.opened[0], "https://doi.org/" + Json::parse(c.doi_literal).get<std::string>());
    } else {
      ASSERT_FALSE(answer) << c.doi_literal;
      EXPECT_EQ(answer.error(), "denied") << c.doi_literal;
      EXPECT_TRUE(opener.opened.empty()) << c.doi_literal;
    }
  }
}

TEST(OpenPublication, DeniesCataloguesOfTheWrongShape) {
  const char* catalogs[] = {
      R"([])",
      R"({})",
      R"({"sources": []})",
      R"({"sources": {"case2024": "10.1000/x"}})",
      R"({"sources": {"case2024": {"title": "no doi"}}})",
  };
  for (const char* catalog : catalogs) {
    FakeOpener opener;
    auto answer = open_publication_in(catalog, opener, "case2024");
    ASSERT_FALSE(answer) << catalog;
    EXPECT_EQ(answer.error(), "denied") << catalog;
  }
}

TEST(OpenPublication, IsUnavailableWhenTheCatalogueDoesNotParse) {
  for (const char* catalog : {"", "{", R"({"sources": {}} x)"}) {
    FakeOpener opener;
    auto answer = open_publication_in(catalog, opener, "case2024");
    ASSERT_FALSE(answer) << catalog;
    EXPECT_EQ(answer.error(), "unavailable") << catalog;
  }
}

TEST(OpenPublication, IsUnavailableWhenTheBrowserCannotBeStarted) {
  ShellApp fake;
  fake.opener.fails = true;
  auto call = make_call("open_publication", {{"publicationId", "zaman2023"}});
  invoke_handler(fake.app, call);
  EXPECT_EQ(responder_of(call).rejected, "unavailable");
}

TEST(OpenPublication, RefusesAMissingOrNonStringArgument) {
  const Json args[] = {Json::object(), {{"publicationId", 7}}, {{"publicationId", nullptr}}};
  for (const auto& arg : args) {
    ShellApp fake;
    auto call = make_call("open_publication", arg);
    invoke_handler(fake.app, call);
    ASSERT_TRUE(responder_of(call).rejected.has_value()) << arg.dump();
    EXPECT_EQ(responder_of(call).rejected->rfind("invalid args `publicationId` for command `open_publication`: ", 0), 0u)
        << *responder_of(call).rejected;
    EXPECT_TRUE(fake.opener.opened.empty());
  }
}

}  // namespace
}  // namespace nimbrel::lib
