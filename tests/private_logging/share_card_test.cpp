/*
 * Checks the SVG text that share_card_svg builds from an optional duration in milliseconds. It
 * pins the exact bytes for one duration and the layout without a duration. It checks the
 * hour-and-minute wording at the minute and hour edges and at the limit, and the refusal past the
 * limit. It also checks that an external renderer turns the text into a 1080 by 1080 PNG. The
 * helpers card and lines_of render a card and split it on line feeds, so each test can look at
 * single lines.
 */
#include "private_logging/share_card.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakes/files.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::private_logging {
namespace {

// On a failed render this records the failure and answers an empty string, so the caller's
// comparisons fail instead of reading the value of an error.
std::string card(std::optional<std::uint64_t> duration_ms) {
  auto svg = share_card_svg({.duration_ms = duration_ms});
  EXPECT_TRUE(svg.ok());
  return svg.ok() ? *svg : std::string();
}

// The card ends in a line feed, and after that last one start equals the size and the loop stops,
// so nine lines come back as nine entries, not ten.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // When no further line feed is found, end is npos, so substr takes the rest of the text and
    // start jumps to the end.
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(ShareCard, WithADurationIsExactlyThisText) {
  const std::string expected =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="1080" height="1080" viewBox="0 0 1080 1080" role="img" aria-label="A moment for my well-being. Recorded duration: 1h 30m. Self-reported timing.">
<rect width="1080" height="1080" fill="#152a35"/>
<circle cx="540" cy="320" r="100" fill="none" stroke="#e6b766" stroke-width="8"/>
<path d="M540 250V320L590 350" fill="none" stroke="#f5f0e7" stroke-width="8" stroke-linecap="round"/>
<text x="540" y="540" text-anchor="middle" font-family="sans-serif" font-size="52" fill="#f5f0e7">A moment for</text>
<text x="540" y="610" text-anchor="middle" font-family="sans-serif" font-size="52" fill="#f5f0e7">my well-being.</text>
<text x="540" y="740" text-anchor="middle" font-family="sans-serif" font-size="30" fill="#f5f0e7">Recorded duration: 1h 30m.</text>
<text x="540" y="800" text-anchor="middle" font-family="sans-serif" font-size="26" fill="#f5f0e7">Self-reported timing.</text>
</svg>
)";
  EXPECT_EQ(card(5'400'000), expected);
  // The size is pinned as well, so a change to any byte, even whitespace, shows.
  EXPECT_EQ(expected.size(), 931u);
}

TEST(ShareCard, WithoutADurationHasTheSentenceAloneAndEmptyLowerLines) {
  const auto lines = lines_of(card(std::nullopt));
  // Without a duration the card still has nine lines: the two lower text elements are kept, empty,
  // rather than left out.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NE(lines[0].find(R"( role="img" aria-label="A moment for my well-being.">)"), std::string::npos) << lines[0];
  const std::string attributes = R"(text-anchor="middle" font-family="sans-serif")";
  EXPECT_EQ(lines[6], R"(<text x="540" y="740" )" + attributes + R"( font-size="30" fill="#f5f0e7"></text>)");
  EXPECT_EQ(lines[7], R"(<text x="540" y="800" )" + attributes + R"( font-size="26" fill="#f5f0e7"></text>)");
  EXPECT_EQ(lines[8], "</svg>");
  // 835 is 931 less 96: the 26 and 21 characters of the two lower lines, plus the same 47
  // characters with their two joining spaces in the label.
  EXPECT_EQ(card(std::nullopt).size(), 835u);
}

// One parameter row holds a duration, the wording expected for it, and the card's whole size in
// bytes.
struct Duration {
  std::uint64_t ms;
  const char* text;
  std::size_t card_bytes;
};

class ShareCardDuration : public ::testing::TestWithParam<Duration> {};

TEST_P(ShareCardDuration, WritesWholeHoursAndMinutesInTheLabelAndTheLine) {
  const std::string svg = card(GetParam().ms);
  const std::string duration = GetParam().text;
  const auto lines = lines_of(svg);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_NE(lines[0].find("aria-label=\"A moment for my well-being. " + duration + " Self-reported timing.\">"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[6].find(">" + duration + "</text>"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find(">Self-reported timing.</text>"), std::string::npos) << lines[7];
  EXPECT_EQ(svg.size(), GetParam().card_bytes);
}

// Durations are cut down to whole minutes, not rounded: 59,999 ms is still 0m and 3,599,999 ms is
// 0h 59m. Each extra character of the wording counts twice, once in the label and once in the
// line. So 0h 59m is 931 bytes, two more than 929, and 1139567h 59m is 943, fourteen more. Test
// names take the form Ms3600000.
INSTANTIATE_TEST_SUITE_P(Limits, ShareCardDuration,
                         ::testing::Values(Duration{0, "Recorded duration: 0h 0m.", 929},
                                           Duration{59'999, "Recorded duration: 0h 0m.", 929},
                                           Duration{3'599'999, "Recorded duration: 0h 59m.", 931},
                                           Duration{3'600'000, "Recorded duration: 1h 0m.", 929},
                                           Duration{kMaxShareDurationMs, "Recorded duration: 1139567h 59m.", 943}),
                         [](const auto& info) { return "Ms" + std::to_string(info.param.ms); });

TEST(ShareCard, RefusesADurationPastTheLimit) {
  // Both one millisecond past the limit and the largest 64-bit value are refused as invalid data.
  for (std::uint64_t ms : {kMaxShareDurationMs + 1, UINT64_MAX}) {
    auto svg = share_card_svg({.duration_ms = ms});
    ASSERT_FALSE(svg.ok()) << ms;
    EXPECT_EQ(svg.error(), common::Code::invalid_data);
  }
}

// The PNG header holds the width and height as big-endian 32-bit numbers at bytes 16 and 20.
std::uint32_t png_number(const std::string& png, std::size_t at) {
  std::uint32_t value = 0;
  // Each byte is cast to unsigned char so a byte above 0x7F does not sign-extend into the upper
  // bits. For example, bytes 00 00 04 38 give 1080.
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
  return value;
}

TEST(ShareCard, RendersAsAWellFormedSquareImage) {
  testing::TempDir dir;
  // Covers both the card without a duration and the widest card, the one at the limit.
  for (auto duration : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{kMaxShareDurationMs}}) {
    const auto svg_path = dir.path() / "card.svg";
    const auto png_path = dir.path() / "card.png";
    testing::put_file(svg_path, card(duration));
    // The renderer's path comes from RSVG_CONVERT. Both paths are single-quoted for the shell, and
    // error output is sent to standard output.
    const std::string command = std::string(RSVG_CONVERT) + " --format=png --output='" + png_path.string() + "' '" +
                                svg_path.string() + "' 2>&1";
    // A nonzero exit status from the renderer fails the test and shows the command.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string png = testing::file_bytes(png_path);
    // 24 bytes cover the signature and the width and height read at 16 and 20.
    ASSERT_GE(png.size(), 24u);
    // The PNG signature carries the letters PNG at bytes 1 to 3, after its first byte.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png_number(png, 16), 1080u);
    EXPECT_EQ(png_number(png, 20), 1080u);
  }
}

}  // namespace
}  // namespace nimbrel::private_logging
