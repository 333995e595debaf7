/*
 * Checks a minisign signature against a configured public key. `verify_minisign` parses the key
 * and the signature text into fixed-size structs, using `split_lines`, strict Base64 and `take`.
 * It then checks that the key ids match, verifies the Ed25519 signature over the message (or over
 * its BLAKE2b digest when prehashed), and finally verifies the global signature that binds the
 * trusted comment. Each step fails with its own reason, and the first failure stops the check.
 */
#include "common/crypto/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/crypto/base64.hpp"
#include "common/crypto/sodium_ready.hpp"

namespace nimbrel::common::crypto {
namespace {

constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

using KeyId = std::array<unsigned char, kKeyIdSize>;

struct PublicKey {
  KeyId key_id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

struct Signature {
  bool prehashed;
  KeyId key_id;
  std::array<unsigned char, crypto_sign_BYTES> signature;
  std::string_view trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

// How a line may end besides "\n": the tool writes "\n" only, but reads a signature file whose
// lines end in "\r\n" too (a file that went through a text-mode copy or an editor).
enum class LineEnds { lf, lf_or_crlf };

// The text's lines, split at "\n". A final newline ends the last line rather than starting an
// empty one. With `lf_or_crlf` one "\r" at a line's end is dropped; any other "\r" makes the text
// malformed.
std::optional<std::vector<std::string_view>> split_lines(std::string_view text, LineEnds ends) {
  // Only one final "\n" is dropped: "a\nb\n" gives "a","b", but "a\nb\n\n" gives "a","b","", so a
  // trailing blank line changes the line count and the callers refuse the text. Empty text gives
  // one empty line.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (ends == LineEnds::lf_or_crlf && line.ends_with('\r')) line.remove_suffix(1);
    // This also refuses a line ending in "\r\r", and in `lf` mode any "\r" at all.
    if (line.find('\r') != std::string_view::npos) return std::nullopt;
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
std::array<unsigned char, N> take(const std::vector<unsigned char>& bytes, std::size_t offset) {
  std::array<unsigned char, N> out{};
  // Precondition: offset + N must not exceed bytes.size(). Every caller checks the exact decoded
  // size first.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
  return out;
}

std::optional<PublicKey> parse_public_key(std::string_view public_key_base64) {
  const auto file = base64_decode_strict(public_key_base64);
  if (!file) return std::nullopt;
  const auto lines =
      split_lines(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()), LineEnds::lf);
  if (!lines || lines->size() != 2 || !(*lines)[0].starts_with(kUntrustedPrefix)) return std::nullopt;
  const auto bytes = base64_decode_strict((*lines)[1]);
  // Algorithm tag, key id and key: 2 + 8 + 32 = 42 bytes exactly.
  if (!bytes || bytes->size() != kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  // A public key accepts only the "Ed" tag, whereas a signature may carry either tag.
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
  return PublicKey{.key_id = take<kKeyIdSize>(*bytes, kAlgorithmSize),
                   .key = take<crypto_sign_PUBLICKEYBYTES>(*bytes, kAlgorithmSize + kKeyIdSize)};
}

std::optional<Signature> parse_signature(std::string_view signature_text) {
  const auto lines = split_lines(signature_text, LineEnds::lf_or_crlf);
  if (!lines || lines->size() != 4 || !(*lines)[0].starts_with(kUntrustedPrefix) ||
      !(*lines)[2].starts_with(kTrustedPrefix)) {
    return std::nullopt;
  }
  const auto bytes = base64_decode_strict((*lines)[1]);
  const auto global = base64_decode_strict((*lines)[3]);
  // 2 + 8 + 64 = 74 bytes. The global signature line must decode to exactly 64 bytes.
  if (!bytes || bytes->size() != kAlgorithmSize + kKeyIdSize + crypto_sign_BYTES) return std::nullopt;
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  if ((*bytes)[0] != 'E' || ((*bytes)[1] != 'D' && (*bytes)[1] != 'd')) return std::nullopt;
  return Signature{.prehashed = (*bytes)[1] == 'D',
                   .key_id = take<kKeyIdSize>(*bytes, kAlgorithmSize),
                   .signature = take<crypto_sign_BYTES>(*bytes, kAlgorithmSize + kKeyIdSize),
                   .trusted_comment = (*lines)[2].substr(kTrustedPrefix.size()),
                   .global_signature = take<crypto_sign_BYTES>(*global, 0)};
}

}  // namespace

common::Status verify_minisign(std::span<const std::uint8_t> message, std::string_view signature_text,
                               std::string_view public_key_base64) {
  if (!sodium_ready()) return fail("libsodium is unavailable");
  const auto key = parse_public_key(public_key_base64);
  if (!key) return fail("malformed public key");
  const auto signature = parse_signature(signature_text);
  if (!signature) return fail("malformed signature");
  // Comparing key ids first gives a distinct reason before any cryptographic work is done.
  if (signature->key_id != key->key_id) return fail("signed with another key");

  // 64 bytes, the BLAKE2b-512 digest that a prehashed signature covers in place of the message.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  std::span<const unsigned char> signed_bytes = message;
  if (signature->prehashed) {
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    signed_bytes = digest;
  }
  if (crypto_sign_verify_detached(signature->signature.data(), signed_bytes.data(), signed_bytes.size(),
                                  key->key.data()) != 0) {
    return fail("signature does not verify");
  }

  // The global signature covers the signature followed by the trusted comment's text.
  std::vector<unsigned char> global_message(signature->signature.begin(), signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  // This runs only after the message signature has verified, so a changed trusted comment is
  // reported separately.
  if (crypto_sign_verify_detached(signature->global_signature.data(), global_message.data(), global_message.size(),
                                  key->key.data()) != 0) {
    return fail("trusted comment does not verify");
  }
  // An empty Status means both signatures verified.
  return {};
}

}  // namespace nimbrel::common::crypto
