#pragma once
// Reading a page call `{cmd, args}` as it arrives from the script message handler: `cmd` is the
// command name, `args` the JSON text of the arguments object (absent for none).
#include <cstddef>
#include <string>

#include "common/result.hpp"
#include "common/secure_memory.hpp"
#include "desktop/invoke.hpp"

typedef struct _JSCValue JSCValue;
typedef struct _GBytes GBytes;

namespace nimbrel::desktop::gtk {

// Texts are measured before they are converted: converting copies the whole string on the main
// thread, and the engine's length (UTF-16 code units) is never more than the UTF-8 bytes it
// converts to, so a text over its limit in code units is over it in bytes too.

// The command name, read with its length; the error is the refusal text. A name longer than
// `max_chars` (the longest command there is) is refused unread, and a name holding NUL is refused:
// no command is named so, and a C string would cut it into another name.
common::Result<std::string> call_command(JSCValue* message, std::size_t max_chars);

// The text an engine conversion handed over in `bytes` (a fresh buffer of its own allocator, held
// by nothing else), copied into wiped memory; the buffer is zeroed before `bytes` is released, as
// an argument text may hold a passphrase.
common::SecureString take_wiped_text(GBytes* bytes);

// The arguments' JSON text, converted but not yet read (Arguments::unread): the dispatcher reads
// it where the command runs. A text longer than `max_chars` is refused unconverted; the error is
// the refusal text.
common::Result<Arguments> call_arguments(JSCValue* message, const std::string& command, std::size_t max_chars);

}  // namespace nimbrel::desktop::gtk
