# Generates the sorted table of IANA zone and link names from tzdata.zi.
# Usage: cmake -DTZDATA=<tzdata.zi> -DOUTPUT=<file.cpp> -P zone_table.cmake
file(STRINGS "${TZDATA}" lines REGEX "^[ZL] ")
set(names)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 0 kind)
  if(kind STREQUAL "Z")
    list(GET fields 1 name)
  else()
    list(GET fields 2 name)
  endif()
  if(NOT name STREQUAL "Factory")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names COMPARE STRING CASE SENSITIVE)
list(LENGTH names count)
if(count LESS 300)
  message(FATAL_ERROR "${TZDATA} holds only ${count} zone names")
endif()
set(body "")
foreach(name IN LISTS names)
  string(APPEND body "    \"${name}\",\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${TZDATA}; do not edit.
#include \"common/zones.hpp\"

#include <array>

namespace nimbrel::common {

std::span<const std::string_view> zone_names() {
  static constexpr std::array<std::string_view, ${count}> kNames{
${body}  };
  return kNames;
}

}  // namespace nimbrel::common
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
