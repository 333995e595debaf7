#pragma once
// Memory for secrets: passphrases, derived keys and decrypted records. Every allocation made
// through `SecureAllocator` is overwritten with zeros before it is released, so copies left
// behind by growth, moves or a failed parse never keep a secret; spare capacity is included
// because the whole allocation is wiped.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
using SecureString = std::basic_string<char, std::char_traits<char>, SecureAllocator<char>>;

// A JSON value whose every node, string and container lives in wiped memory. Objects keep their
// keys in ascending byte order, like `Json`.
using SecretJson = nlohmann::basic_json<std::map, std::vector, SecureString, bool, std::int64_t, std::uint64_t,
                                        double, SecureAllocator>;

// Compact JSON text of a secret value, itself in wiped memory.
inline SecureString dump_secret(const SecretJson& value) { return value.dump(); }

}  // namespace nimbrel::common
