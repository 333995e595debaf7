/*
 * Builds the share card by filling placeholders in a fixed SVG template. `share_card_svg` first
 * bounds the optional duration and formats it as whole hours and minutes. It then fills the
 * duration, accessible label and qualifier slots through `replace_all`. Without a duration, the
 * duration and qualifier slots become empty and the label holds only the fixed sentence.
 */
#include "private_logging/share_card.hpp"

#include <string_view>

namespace nimbrel::private_logging {
namespace {

constexpr std::string_view kTemplate =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1080\" height=\"1080\" viewBox=\"0 0 1080 1080\" "
    "role=\"img\" aria-label=\"{{LABEL}}\">\n"
    "<rect width=\"1080\" height=\"1080\" fill=\"#152a35\"/>\n"
    "<circle cx=\"540\" cy=\"320\" r=\"100\" fill=\"none\" stroke=\"#e6b766\" stroke-width=\"8\"/>\n"
    "<path d=\"M540 250V320L590 350\" fill=\"none\" stroke=\"#f5f0e7\" stroke-width=\"8\" "
    "stroke-linecap=\"round\"/>\n"
    "<text x=\"540\" y=\"540\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"52\" "
    "fill=\"#f5f0e7\">A moment for</text>\n"
    "<text x=\"540\" y=\"610\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"52\" "
    "fill=\"#f5f0e7\">my well-being.</text>\n"
    "<text x=\"540\" y=\"740\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"30\" "
    "fill=\"#f5f0e7\">{{DURATION}}</text>\n"
    "<text x=\"540\" y=\"800\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"26\" "
    "fill=\"#f5f0e7\">{{QUALIFIER}}</text>\n"
    "</svg>\n";

constexpr std::string_view kSentence = "A moment for my well-being.";
constexpr std::string_view kQualifier = "Self-reported timing.";

void replace_all(std::string& text, std::string_view placeholder, std::string_view replacement) {
  // The next search starts after the inserted text, so a replacement that happened to contain the
  // placeholder would not be expanded again.
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + replacement.size())) {
    text.replace(at, placeholder.size(), replacement);
  }
}

std::string duration_text(std::uint64_t duration_ms) {
  // Hours are not wrapped and seconds are dropped: 5,400,000 ms gives 1 hour and 90 % 60 = 30
  // minutes, so "Recorded duration: 1h 30m.".
  const std::uint64_t hours = duration_ms / 3'600'000;
  const std::uint64_t minutes = duration_ms / 60'000 % 60;
  return "Recorded duration: " + std::to_string(hours) + "h " + std::to_string(minutes) + "m.";
}

}  // namespace

common::Result<std::string, common::Code> share_card_svg(const ShareSelection& selection) {
  std::string duration;
  std::string label(kSentence);
  std::string qualifier;
  // The bound is checked before formatting, so an oversized duration yields invalid-data and no
  // card text.
  if (selection.duration_ms) {
    if (*selection.duration_ms > kMaxShareDurationMs) return common::fail(common::Code::invalid_data);
    duration = duration_text(*selection.duration_ms);
    // With a duration, the label reads the sentence, the duration and the qualifier, so the
    // image's text alternative matches what is drawn.
    label += " " + duration + " " + std::string(kQualifier);
    qualifier = kQualifier;
  }
  // The inserted texts hold only letters, digits, spaces, ".", ":" and "-": nothing to escape.
  std::string card(kTemplate);
  // An empty replacement removes the placeholder, leaving an empty text element.
  replace_all(card, "{{DURATION}}", duration);
  replace_all(card, "{{LABEL}}", label);
  replace_all(card, "{{QUALIFIER}}", qualifier);
  return card;
}

}  // namespace nimbrel::private_logging
