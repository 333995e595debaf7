#pragma once
// Reading a file the user picked. The path may name anything: a FIFO would block an open or a
// read for ever, a device could stream without end. Only a regular file is read, and never past
// the caller's limit. The bytes are read into wiped memory: such a file may hold history or
// records (a legacy history backup), and every block the read outgrew is wiped as it is released.
#include <cstddef>
#include <filesystem>

#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::common {

enum class ReadFailure {
  cannot_open,  // missing, not permitted, or any other open error
  not_regular,  // a folder, FIFO, socket or device
  too_large,    // more than the limit
  cannot_read,  // a read error
};

// Opens without blocking and without taking a controlling terminal, refuses anything but a
// regular file, and reads at most `limit` + 1 bytes: one past the limit answers too_large.
Result<SecureString, ReadFailure> read_user_file(const std::filesystem::path& path, std::size_t limit);

}  // namespace nimbrel::common
