// An export file: its Base64 text, and its bytes as a file, through the size and header checks;
// then what opening does after the key derivation (64 MiB Argon2id per attempt, skipped here with
// a fixed key): the input as a container, and the input sealed as the document of one, its first
// byte choosing the header's version ('2' for 2, anything else 3).
#include <array>

#include "common/crypto/aead.hpp"
#include "fuzz_input.hpp"
#include "logging/records.hpp"
#include "record_backup/export_container.hpp"
#include "record_backup/export_header.hpp"

using namespace nimbrel;

namespace {

const common::SecureBytes& fixed_key() {
  static const common::SecureBytes key(32, 0x5a);
  return key;
}

void open_sealed(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t version = data[0] == '2' ? 2 : 3;
  std::vector<unsigned char> container = record_backup::export_header(version);
  container.resize(record_backup::kAadBytes, 0x00);  // a zero salt and nonce
  const std::array<unsigned char, common::crypto::kNonceBytes> nonce{};
  auto sealed = common::crypto::aead_seal({data + 1, size - 1}, fixed_key(), nonce, container);
  if (!sealed) __builtin_trap();
  container.insert(container.end(), sealed->begin(), sealed->end());
  auto opened = record_backup::open_log_export_with_key(container, fixed_key(), fuzz::kNowMs);
  if (opened && !logging::validate_tracker_records(*opened, fuzz::kNowMs, 3)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto decoded = record_backup::decode_log_export(fuzz::as_text(data, size)); decoded) {
    if (!record_backup::check_export_container(*decoded)) __builtin_trap();
    (void)record_backup::open_log_export_with_key(*decoded, fixed_key(), fuzz::kNowMs);
  }
  if (record_backup::check_export_container({data, size})) {
    (void)record_backup::open_log_export_with_key({data, size}, fixed_key(), fuzz::kNowMs);
  }
  open_sealed(data, size);
  return 0;
}
