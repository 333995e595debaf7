#pragma once
// The version the application reports (identity, --version, update checks). Defined by the
// version library the executable links, like the update configuration: the application's is
// the project's version; a test build may link a later one to play the next release.
#include <string_view>

namespace nimbrel::lib {

std::string_view application_version();

}  // namespace nimbrel::lib
