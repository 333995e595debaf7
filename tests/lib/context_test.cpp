/*
 * Checks the context that make_context builds: its command allow list, admitted only from the
 * "main" window on the exact embedded origin; its content security policy; and its identity,
 * window, icon and asset lookup.
 */
#include "lib/context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/shared_facts.hpp"

namespace nimbrel::desktop {
namespace {

TEST(Context, AdmitsExactlyTheTwentyTwoCommandsFromMainOnTheEmbeddedOrigin) {
  const Context context = lib::make_context();
  // Exactly 22 commands; the loop then checks that a wrong window label, a foreign origin or the
  // right origin with a port each refuses every one of them.
  ASSERT_EQ(context.allowed_commands.size(), 22u);
  const std::string origin = "nimbrel://localhost";
  for (const auto& command : context.allowed_commands) {
    EXPECT_TRUE(command_admitted(context, command, "main", origin)) << command;
    EXPECT_FALSE(command_admitted(context, command, "other", origin)) << command;
    EXPECT_FALSE(command_admitted(context, command, "main", "https://example.org")) << command;
    EXPECT_FALSE(command_admitted(context, command, "main", "nimbrel://localhost:8080")) << command;
  }
  // Names differing only in case, the empty name and plugin-style names are refused.
  for (const char* refused : {"logging_share_card", "Quit_app", "unknown", "", "plugin:window|close"}) {
    EXPECT_FALSE(command_admitted(context, refused, "main", origin)) << refused;
  }
}

TEST(Context, PolicyDirectivesInOrderWithNoInlineSources) {
  const Context context = lib::make_context();
  const std::string& policy = context.content_security_policy;
  const char* directives[] = {"default-src 'none'", "script-src 'self'", "style-src 'self'", "img-src 'self' blob:",
                              "connect-src",        "media-src 'self' blob:", "base-uri 'none'",
                              "form-action 'none'", "object-src 'none'",      "frame-src 'none'"};
  // Each directive is searched from where the previous one was found, so the test fails if any
  // appears out of order.
  std::size_t from = 0;
  for (const char* directive : directives) {
    const auto at = policy.find(directive, from);
    ASSERT_NE(at, std::string::npos) << directive;
    from = at;
  }
  // No "unsafe" anywhere rules out every keyword that starts with it, such as inline-script or
  // eval allowances.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
}

TEST(Context, IdentityWindowAndIcon) {
  const Context context = lib::make_context();
  EXPECT_EQ(context.identity.identifier, "app.nimbrel.desktop");
  EXPECT_EQ(context.identity.version, common::facts::kVersion);
  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.title, "Nimbrel");
  EXPECT_EQ(context.window.width, 1100);
  EXPECT_EQ(context.window.height, 900);
  EXPECT_EQ(context.window.min_width, 360);
  EXPECT_EQ(context.window.min_height, 600);
  EXPECT_EQ(context.default_icon.size, 32);
  // 32 × 32 pixels × 4 bytes per RGBA pixel gives 4096.
  EXPECT_EQ(context.default_icon.rgba.size(), 4096u);
  ASSERT_NE(find_asset(context, "/index.html"), nullptr);
  EXPECT_EQ(find_asset(context, "/index.html")->content_type, "text/html; charset=utf-8");
  // Asset paths are matched case-sensitively.
  EXPECT_EQ(find_asset(context, "/INDEX.html"), nullptr);
}

}  // namespace
}  // namespace nimbrel::desktop
