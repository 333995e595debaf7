/*
 * Prints the message, bounded by its size because a string_view need not end in null, then aborts.
 */
#include "lib/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace nimbrel::lib {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace nimbrel::lib
