#include <glib.h>
#include <gtest/gtest.h>

#include <string_view>

#include "desktop/gtk/script_reply.hpp"
#include "wiped_memory/freed_blocks.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// An answer may carry decrypted records: the bytes handed to the web view are wiped when it
// releases them.
TEST(WipedMemory, AnAnswerHandedToTheWebViewIsWipedWhenReleased) {
  if (!nimbrel::testing::freed_block_scan_available()) GTEST_SKIP() << "the sanitizer owns free()";
  constexpr std::string_view kAnswer = R"({"records":{"note":"Qx7wipemark in an answer"}})";
  common::SecureString text(kAnswer);
  nimbrel::testing::arm_freed_block_scan("Qx7wipemark");
  GBytes* bytes = answer_bytes(std::move(text));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  EXPECT_EQ(std::string_view(data, size), kAnswer);
  g_bytes_unref(bytes);
  EXPECT_EQ(nimbrel::testing::disarm_freed_block_scan(), 0u);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
