# Embeds the research catalogue, byte for byte, as a C++ source: the page bundles the same file.
# Usage: cmake -DINPUT=<evidence-catalog.json> -DOUTPUT=<file.cpp> -P evidence_catalog.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "${INPUT} is empty")
endif()
math(EXPR size "${hex_length} / 2")
# Sixteen bytes a line, then each byte as a literal.
string(REPEAT "[0-9a-f]" 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n    " lines "    ${hex}")
string(REGEX REPLACE "\n    $" "" lines "${lines}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${lines}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include \"lib/catalog/evidence_catalog.hpp\"

namespace nimbrel::lib {

std::string_view evidence_catalog_text() {
  static constexpr unsigned char kBytes[${size}] = {
${bytes}
  };
  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};
}

}  // namespace nimbrel::lib
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
