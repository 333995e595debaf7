#pragma once
#include <string_view>

namespace nimbrel::common::crypto {

// At most 1024 bytes of UTF-8, at least 12 code points, and not only Unicode White_Space. The
// passphrase is checked as given and used untrimmed.
bool secret_acceptable(std::string_view passphrase);

}  // namespace nimbrel::common::crypto
