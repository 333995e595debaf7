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

bool takes_automation(std::string_view arg) { return arg == "--automation"; }

TEST(CommandLine, RefusesTheFirstArgumentNoOneTakesInOneLineWithTheUsage) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"--automation", "--help", "-h", "--version"}, std::nullopt},
      {{"--foo"}, "nimbrel: unknown option '--foo' (usage: nimbrel [--help] [--version])\n"},
      {{"--automation", "-v", "--bar"}, "nimbrel: unknown option '-v' (usage: nimbrel [--help] [--version])\n"},
      {{"--version=2"}, "nimbrel: unknown option '--version=2' (usage: nimbrel [--help] [--version])\n"},
      {{"clock"}, "nimbrel: unexpected argument 'clock' (usage: nimbrel [--help] [--version])\n"},
      {{"-"}, "nimbrel: unexpected argument '-' (usage: nimbrel [--help] [--version])\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal_text(c.args, takes_automation), c.refusal) << (c.args.empty() ? "none" : c.args.back());
  }
  // The usage it names is the one --help prints.
  EXPECT_TRUE(text_for({"--help"})->starts_with("Usage: nimbrel [--help] [--version]\n"));
}

}  // namespace
}  // namespace nimbrel::lib
