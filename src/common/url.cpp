/*
 * Splits an absolute URL into UrlParts by peeling it from the outside in: the scheme up to the
 * first colon, the required "//", then the fragment after the first "#", the query after the first
 * "?", the path from the first "/", and what remains as the authority. Each piece is checked
 * against its own character set with all_encoded before it is stored, so one stray character
 * refuses the whole text. split_authority runs last because it reads parts.scheme through
 * default_port to decide whether the host is lower-cased.
 */
#include "common/url.hpp"

#include <cstddef>

namespace nimbrel::common {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool is_sub_delim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// True when every character is allowed by `extra` or is unreserved, a sub-delimiter or a
// well-formed "%XX" escape.
template <class Extra>
bool all_encoded(std::string_view text, Extra extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two hex digits after the "%": for "a%4" (size 3, i = 1), 3 >= 3 refuses
      // it, while "%41" passes.
      if (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2])) return false;
      // Skips both digits; the loop's ++i then steps past the escape.
      i += 2;
      continue;
    }
    if (!is_unreserved(c) && !is_sub_delim(c) && !extra(c)) return false;
  }
  return true;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !is_alpha(scheme.front())) return false;
  for (char c : scheme) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A registered name without escapes (they would make two spellings of one host), or a bracketed
// IPv6 literal.
bool valid_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    // Size 3 is the least that holds one character between brackets, so "[]" is refused; inside
    // only hex digits, colons and dots pass, so no "%" escape can appear.
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!is_hex(c) && c != ':' && c != '.') return false;
    }
    return true;
  }
  // The "%" is neither unreserved nor a sub-delimiter, so an escaped host fails here, as does an
  // "@" left over from a second "@".
  for (char c : host) {
    if (!is_unreserved(c) && !is_sub_delim(c)) return false;
  }
  return true;
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value never grows past 655359 before refusal: "65536" fails
    // on its last digit, while leading zeros pass ("0080" reads 80).
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

bool split_authority(std::string_view authority, UrlParts& parts) {
  // Only the first "@" ends the user info; a later "@" stays in the host text and is refused by
  // valid_host.
  if (auto at = authority.find('@'); at != std::string_view::npos) {
    std::string_view user_info = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    if (!all_encoded(user_info, [](char c) { return c == ':'; })) return false;
    // The first colon splits user from password; later colons stay in the password, e.g. "a:b:c@h"
    // gives user "a", password "b:c".
    if (auto colon = user_info.find(':'); colon != std::string_view::npos) {
      parts.password = std::string(user_info.substr(colon + 1));
      user_info = user_info.substr(0, colon);
    }
    parts.user = std::string(user_info);
  }
  std::string_view host = authority;
  std::size_t port_colon = std::string_view::npos;
  // For a bracketed host the port colon must come right after "]": "[::1]:8080" gives port 8080,
  // "[::1]x" is refused.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port_colon = close + 1;
    }
  } else {
    // Without brackets the first colon starts the port, so "a:b:c" tries port "b:c" and is
    // refused; "h:" with an empty port is refused too.
    port_colon = authority.find(':');
  }
  if (port_colon != std::string_view::npos) {
    host = authority.substr(0, port_colon);
    parts.port = parse_port(authority.substr(port_colon + 1));
    if (!parts.port) return false;
  }
  if (!valid_host(host)) return false;
  // Only where the scheme makes host names case-blind, as a web view reads them: another scheme's
  // host is compared as written.
  parts.host = default_port(parts.scheme) ? lowered(host) : std::string(host);
  return true;
}

}  // namespace

std::optional<UrlParts> split_url(std::string_view text) {
  UrlParts parts;
  auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) return std::nullopt;
  parts.scheme = lowered(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  // Only the hierarchical form is accepted; "mailto:x" has no "//" and is refused.
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);

  // The fragment is cut first because "#" ends the URL even when a "?" or "/" follows it; those
  // characters stay inside the fragment.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (!all_encoded(fragment, [](char c) { return c == ':' || c == '@' || c == '/' || c == '?'; })) return std::nullopt;
    parts.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    std::string_view query = rest.substr(question + 1);
    if (!all_encoded(query, [](char c) { return c == ':' || c == '@' || c == '/' || c == '?'; })) return std::nullopt;
    parts.query = std::string(query);
    rest = rest.substr(0, question);
  }
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash);
    if (!all_encoded(path, [](char c) { return c == ':' || c == '@' || c == '/'; })) return std::nullopt;
    parts.path = std::string(path);
  }
  // Runs after the scheme is set, since the host's lower-casing depends on it.
  if (!split_authority(authority, parts)) return std::nullopt;
  return parts;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

}  // namespace nimbrel::common
