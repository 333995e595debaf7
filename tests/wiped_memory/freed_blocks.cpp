#include "wiped_memory/freed_blocks.hpp"

#include <malloc.h>

#include <atomic>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NIMBREL_FREED_BLOCK_SCAN 0
#else
#define NIMBREL_FREED_BLOCK_SCAN 1
#endif

namespace {

std::atomic<const char*> marker_text{nullptr};
std::atomic<std::size_t> marker_size{0};
std::atomic<std::size_t> found{0};

}  // namespace

#if NIMBREL_FREED_BLOCK_SCAN
extern "C" void __libc_free(void* block);  // glibc's own release, which this one ends in

// Replaces glibc's free() for the whole test program: operator delete and g_free call it too.
extern "C" void free(void* block) {
  const char* marker = marker_text.load(std::memory_order_acquire);
  if (block != nullptr && marker != nullptr) {
    if (::memmem(block, ::malloc_usable_size(block), marker, marker_size.load()) != nullptr) found.fetch_add(1);
  }
  __libc_free(block);
}
#endif

namespace nimbrel::testing {

bool freed_block_scan_available() { return NIMBREL_FREED_BLOCK_SCAN != 0; }

void arm_freed_block_scan(std::string_view marker) {
  found.store(0);
  marker_size.store(marker.size());
  marker_text.store(marker.data(), std::memory_order_release);
}

std::size_t disarm_freed_block_scan() {
  marker_text.store(nullptr, std::memory_order_release);
  return found.load();
}

}  // namespace nimbrel::testing
