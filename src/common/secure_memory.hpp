#pragma once
// Memory for secrets: passphrases, derived keys, decrypted records and the texts that carry them.
//
// What is wiped: every block allocated through `SecureAllocator` is overwritten with zeros before
// it is released, spare capacity included, so copies left behind by growth or moves never keep a
// secret in freed memory. A `SecureString` also wipes the bytes inside the object itself, where a
// short string lives without any allocation. The JSON reader keeps its token text in such strings,
// the files a user picks are read into them, and the answers handed to the web view stay in them
// until the view releases its buffer. A tracker session keeps the process out of core dumps.
//
// What is out of our reach: the copies the web view's JavaScript engine keeps of what the page
// sent and of what we answered (its strings live in its own garbage-collected heap), and values
// the compiler or the standard library keep for a moment in registers and stack frames.
//
// What is not treated as a secret: a legacy history backup is also checked as the settings
// backup it is, by the clock's own check, which reads it into plain memory as it reads the
// clock's history (kept unencrypted in the clock database); it becomes the tracker's secret once
// converted. Texts that hold no secret (an export's encrypted text, leases, revisions) are plain.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nimbrel::common {

template <class T>
struct SecureAllocator {
  using value_type = T;

  SecureAllocator() noexcept = default;
  template <class U>
  SecureAllocator(const SecureAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* pointer, std::size_t count) noexcept {
    sodium_memzero(static_cast<void*>(pointer), count * sizeof(T));
    std::allocator<T>().deallocate(pointer, count);
  }

  template <class U>
  bool operator==(const SecureAllocator<U>&) const noexcept {
    return true;
  }
};

using SecureBytes = std::vector<unsigned char, SecureAllocator<unsigned char>>;

using SecureStringBase = std::basic_string<char, std::char_traits<char>, SecureAllocator<char>>;

// A string whose characters are wiped wherever they lie. A long one lives in a block of the
// allocator above; a short one (up to 15 bytes here) lives inside the object, which the
// allocator never sees, and a string that outgrew that inline buffer left its first bytes
// there: the destructor wipes the inline buffer in every case.
class SecureString : public SecureStringBase {
 public:
  using SecureStringBase::SecureStringBase;
  using SecureStringBase::operator=;

  SecureString() noexcept = default;
  SecureString(const SecureString&) = default;
  SecureString(SecureString&&) noexcept = default;
  SecureString(const SecureStringBase& other) : SecureStringBase(other) {}
  SecureString(SecureStringBase&& other) noexcept : SecureStringBase(std::move(other)) {}
  SecureString& operator=(const SecureString&) = default;
  SecureString& operator=(SecureString&&) noexcept = default;

  ~SecureString() {
    // Emptied first, so that the swap copies nothing; the heap block, if any, goes to the
    // temporary and is wiped when it is released. This object is left with an empty inline
    // buffer, whose every byte is then wiped.
    clear();
    SecureStringBase().swap(*this);
    sodium_memzero(data(), capacity() + 1);
  }
};

// A JSON value whose every node, string and container lives in wiped memory. Objects keep their
// keys in the order the text gave them (a repeated key keeps its first place and its last
// value), so a document is written back as it came; keys added later go last.
using SecretJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, SecureString, bool, std::int64_t,
                                        std::uint64_t, double, SecureAllocator>;

// Compact JSON text of a secret value, itself in wiped memory.
inline SecureString dump_secret(const SecretJson& value) { return value.dump(); }

}  // namespace nimbrel::common
