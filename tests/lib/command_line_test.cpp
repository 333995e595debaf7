/*
 * Tests the launch-argument helpers: informational_text chooses help or version text when a switch
 * for it is present and answers nothing otherwise, and ignored_arguments_text builds one warning
 * line for each argument that neither those switches nor the given predicate take.
 */
#include "lib/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nimbrel::lib {
namespace {

// Lets each test pass a brace list of arguments as a vector.
std::optional<std::string> text_for(std::vector<std::string_view> args) { return informational_text(args); }

TEST(CommandLine, HelpAndVersionAnswerTheirText) {
  EXPECT_TRUE(text_for({"--help"})->starts_with("Usage: nimbrel "));
  EXPECT_TRUE(text_for({"-h"})->starts_with("Usage: nimbrel "));
  EXPECT_TRUE(text_for({"--version"})->starts_with("Nimbrel "));
  // The first switch wins, wherever it stands.
  EXPECT_TRUE(text_for({"--automation", "--version", "--help"})->starts_with("Nimbrel "));
}

TEST(CommandLine, OtherLaunchesStartNormally) {
  EXPECT_FALSE(text_for({}));
  EXPECT_FALSE(text_for({"--automation"}));
  // Near-miss spellings and "-v" are not switches, so these launch normally.
  EXPECT_FALSE(text_for({"--helpme", "version", "-v"}));
}

// The predicate tells ignored_arguments_text which arguments another part accepts; here only
// "--automation".
bool takes_automation(std::string_view arg) { return arg == "--automation"; }

TEST(CommandLine, NamesEachArgumentNoOneTakesOnceAsIgnored) {
  struct Case {
    std::vector<std::string_view> args;
    std::string text;
  };
  // The help and version switches are never reported. "--version=2" counts as unknown, "-" alone
  // counts as an argument rather than an option, and a repeated argument is reported only once.
  const Case cases[] = {
      {{}, ""},
      {{"--automation", "--help", "-h", "--version"}, ""},
      {{"--foo"}, "nimbrel: ignoring unknown option '--foo'\n"},
      {{"--automation", "-v", "--bar"},
       "nimbrel: ignoring unknown option '-v'\nnimbrel: ignoring unknown option '--bar'\n"},
      {{"--version=2"}, "nimbrel: ignoring unknown option '--version=2'\n"},
      {{"/tmp/a file.txt", "-", "/tmp/a file.txt"},
       "nimbrel: ignoring argument '/tmp/a file.txt'\nnimbrel: ignoring argument '-'\n"},
  };
  for (const Case& c : cases) {
    // The last argument labels a failing case.
    EXPECT_EQ(ignored_arguments_text(c.args, takes_automation), c.text) << (c.args.empty() ? "none" : c.args.back());
  }
  EXPECT_NE(text_for({"--help"})->find("Other arguments are ignored."), std::string::npos);
}

}  // namespace
}  // namespace nimbrel::lib
