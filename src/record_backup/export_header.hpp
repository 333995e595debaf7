#pragma once
// The fixed first bytes of an export container, shared by its writer and its readers.
#include <array>
#include <cstdint>
#include <vector>

namespace nimbrel::record_backup {

// "NBRLLOG" and a zero byte.
inline constexpr std::array<unsigned char, 8> kExportMagic = {'N', 'B', 'R', 'L', 'L', 'O', 'G', 0x00};

// The 11 header bytes of a container holding a document of this schema version (2 or 3).
inline std::vector<unsigned char> export_header(std::uint8_t schema_version) {
  std::vector<unsigned char> header(kExportMagic.begin(), kExportMagic.end());
  header.insert(header.end(), {0x01, schema_version, 0x01});
  return header;
}

}  // namespace nimbrel::record_backup
