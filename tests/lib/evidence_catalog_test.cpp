/*
 * Checks that evidence_catalog_text embeds the repository's catalogue file unchanged and that the
 * catalogue, parsed with duplicate keys refused, has 15 sources, each with a DOI string that
 * is_safe_doi accepts.
 */
#include "lib/catalog/evidence_catalog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/json_reader.hpp"
#include "lib/open_publication.hpp"

namespace nimbrel::lib {
namespace {

// The one catalogue file of the repository, which the page bundles as well.
std::string catalog_file_bytes() {
  // NIMBREL_SOURCE_DIR must be defined for this build, so the file is found from the source tree
  // rather than the working directory.
  const auto path = std::filesystem::path(NIMBREL_SOURCE_DIR) / "web/src/research/evidence-catalog.json";
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EvidenceCatalog, EmbedsTheFileByteForByte) {
  const std::string file = catalog_file_bytes();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(evidence_catalog_text().size(), file.size());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing both whole texts; the size
  // check before it reports the lengths.
  EXPECT_TRUE(evidence_catalog_text() == file);
}

TEST(EvidenceCatalog, EverySourceHasADoiThatPassesTheRule) {
  auto catalog = common::read_json(evidence_catalog_text(), {.duplicates = common::DuplicateKeys::refuse});
  ASSERT_TRUE(catalog) << catalog.error();
  const auto& sources = (*catalog)["sources"];
  // Exactly 15 sources, so adding or removing one fails here until this count changes.
  ASSERT_EQ(sources.size(), 15u);
  for (const auto& [key, source] : sources.items()) {
    ASSERT_TRUE(source["doi"].is_string()) << key;
    EXPECT_TRUE(is_safe_doi(source["doi"].get<std::string>())) << key;
  }
}

}  // namespace
}  // namespace nimbrel::lib
