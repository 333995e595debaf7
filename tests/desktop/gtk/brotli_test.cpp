/*
 * Tests brotli_decompress on streams made by the test helper. It must return the exact text only
 * when the expected size matches. It must return nothing for a size one too small or one too
 * large, for a stream cut in half, or for one with a corrupted byte. An empty text with an
 * expected size of zero decodes to an empty buffer.
 */
#include "desktop/gtk/brotli.hpp"

#include <gtest/gtest.h>

#include "desktop/gtk/brotli_helper.hpp"

namespace nimbrel::desktop::gtk {
namespace {

const std::string kPlain = "<!doctype html><title>Nimbrel</title>" + std::string(5000, 'x');

TEST(Brotli, DecodesToTheRecordedSize) {
  auto plain = brotli_decompress(testing::brotli(kPlain), kPlain.size());
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), kPlain);
}

TEST(Brotli, RefusesASizeThatDoesNotMatchTheTable) {
  const auto compressed = testing::brotli(kPlain);
  EXPECT_FALSE(brotli_decompress(compressed, kPlain.size() - 1));  // longer than recorded
  EXPECT_FALSE(brotli_decompress(compressed, kPlain.size() + 1));  // shorter than recorded
}

TEST(Brotli, RefusesCorruptAndTruncatedStreams) {
  auto compressed = testing::brotli(kPlain);
  EXPECT_FALSE(brotli_decompress(std::span(compressed).first(compressed.size() / 2), kPlain.size()));
  // Flipping every bit of the middle byte corrupts the intact stream without changing its length,
  // so only the decoder's own checks can catch it.
  compressed[compressed.size() / 2] ^= 0xff;
  EXPECT_FALSE(brotli_decompress(compressed, kPlain.size()));
}

TEST(Brotli, DecodesAnEmptyAsset) {
  auto plain = brotli_decompress(testing::brotli(""), 0);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->empty());
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
