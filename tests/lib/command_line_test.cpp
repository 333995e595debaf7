#include "lib/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace nimbrel::lib {
namespace {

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
  EXPECT_FALSE(text_for({"--helpme", "version", "-v"}));
}

}  // namespace
}  // namespace nimbrel::lib
