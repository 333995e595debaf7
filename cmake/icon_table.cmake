# Writes the window icon's PNG bytes as a C++ array.
# Usage: cmake -DINPUT=<icon.png> -DOUTPUT=<file.cpp> -P icon_table.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
math(EXPR count "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"lib/icon_png.hpp\"

#include <array>

namespace nimbrel::lib {

std::span<const std::uint8_t> icon_png() {
  static constexpr std::array<std::uint8_t, ${count}> kBytes{
    ${bytes}
  };
  return kBytes;
}

}  // namespace nimbrel::lib
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
