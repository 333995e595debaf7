// The strict JSON reader in each of its modes; an accepted value must also be writable (a value
// nested too deeply would parse and then overflow the writer's stack). The reader is our own:
// the JSON library's parser judges every text the reader's own rules leave to it, and must read
// the same value.
#include "common/json_reader.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  for (auto duplicates : {common::DuplicateKeys::keep_last, common::DuplicateKeys::refuse,
                          common::DuplicateKeys::refuse_top_level}) {
    if (auto value = common::read_json(text, {duplicates}); value) (void)value->dump();
  }
  if (auto secret = common::read_secret_json(text, {common::DuplicateKeys::refuse}); secret) (void)secret->dump();

  // Our additions: a depth limit, no byte-order mark (the library skips one) and no NUL byte (the
  // library ends its input at one).
  const auto ours = common::read_json(text, {.duplicates = common::DuplicateKeys::keep_last, .max_depth = 512});
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return 0;
  if (!ours.ok() && ours.error().starts_with("nesting deeper")) return 0;
  if (ours.ok() != common::Json::accept(text)) __builtin_trap();
  if (ours.ok() && ours->dump() != common::Json::parse(text).dump()) __builtin_trap();
  return 0;
}
