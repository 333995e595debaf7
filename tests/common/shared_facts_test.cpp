#include "common/shared_facts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "common/json_reader.hpp"

namespace nimbrel::common {
namespace {

std::string repository_file(const char* relative) {
  const auto path = std::filesystem::path(NIMBREL_SOURCE_DIR) / relative;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page's version is the one project(VERSION) gives the backend.
TEST(SharedFacts, PackageJsonCarriesTheProjectVersion) {
  auto package = read_json(repository_file("web/package.json"));
  ASSERT_TRUE(package) << package.error();
  ASSERT_TRUE((*package)["version"].is_string());
  EXPECT_EQ((*package)["version"].get<std::string>(), facts::kVersion);
}

// The constants are the facts the page bundles, not an older copy of them.
TEST(SharedFacts, ConstantsMatchTheFileThePageBundles) {
  auto file = read_json(repository_file("web/src/shared/shared-facts.json"), {.duplicates = DuplicateKeys::refuse});
  ASSERT_TRUE(file) << file.error();
  Json facts = std::move(*file);
  EXPECT_EQ(facts["reminders"]["maxItems"], facts::kMaxReminders);
  EXPECT_EQ(facts["reminders"]["horizonMs"], facts::kReminderHorizonMs);
  EXPECT_EQ(facts["reminders"]["maxLatenessMs"], facts::kMaxReminderLatenessMs);
  EXPECT_EQ(facts["reminders"]["rememberedIds"], facts::kRememberedReminderIds);
  EXPECT_EQ(facts["backup"]["maxLength"], facts::kMaxBackupLength);
  const struct {
    const char* kind;
    std::string_view title;
    std::string_view body;
  } notices[] = {
      {"eating-start", facts::kEatingStartTitle, facts::kEatingStartBody},
      {"eating-ending", facts::kEatingEndingTitle, facts::kEatingEndingBody},
      {"fasting-start", facts::kFastingStartTitle, facts::kFastingStartBody},
  };
  for (const auto& notice : notices) {
    EXPECT_EQ(facts["notifications"][notice.kind]["title"].get<std::string>(), notice.title) << notice.kind;
    EXPECT_EQ(facts["notifications"][notice.kind]["body"].get<std::string>(), notice.body) << notice.kind;
  }
  EXPECT_EQ(facts["bridge"]["messageHandler"].get<std::string>(), facts::kMessageHandler);
  EXPECT_EQ(facts["bridge"]["eventHook"].get<std::string>(), facts::kEventHook);
  EXPECT_EQ(facts["bridge"]["scriptWorld"].get<std::string>(), facts::kScriptWorld);
  EXPECT_EQ(facts["bridge"]["callEvent"].get<std::string>(), facts::kCallEvent);
  EXPECT_EQ(facts["bridge"]["answerEvent"].get<std::string>(), facts::kAnswerEvent);
}

}  // namespace
}  // namespace nimbrel::common
