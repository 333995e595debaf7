#pragma once
// The command `logging_request`: every tracker operation the page asks for, from window "main".
#include <cstddef>

#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::private_logging {

inline constexpr std::size_t kMaxRequestBytes = 44'743'340;

// Runs on the blocking pool: the operation may derive a key.
desktop::Answer logging_request(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::private_logging
