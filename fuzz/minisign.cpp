// Minisign key and signature texts. Input: the key (Base64 of the public-key file), the .minisig
// text and the signed bytes, separated by NUL bytes.
#include <span>

#include "common/crypto/minisign.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 3);
  const auto* message = reinterpret_cast<const std::uint8_t*>(parts[2].data());
  (void)common::crypto::verify_minisign(std::span(message, parts[2].size()), parts[1], parts[0]);
  return 0;
}
