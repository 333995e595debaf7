# Writes common/shared_facts.hpp from the facts the page bundles too (web/src/shared/shared-facts.json)
# and from project(VERSION), so neither side keeps a copy. Runs at configure time; a changed file
# configures anew.
function(nimbrel_shared_facts json output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${json}")
  file(READ "${json}" facts)

  # Each fact as one constant; a missing key stops the configuration.
  set(body "")
  macro(fact_number name type)
    string(JSON value GET "${facts}" ${ARGN})
    if(NOT value MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${json}: ${ARGN} is not a whole number")
    endif()
    string(APPEND body "inline constexpr ${type} ${name} = ${value};\n")
  endmacro()
  macro(fact_text name)
    string(JSON value GET "${facts}" ${ARGN})
    if(value MATCHES "[\"\\\\\n\r]")
      message(FATAL_ERROR "${json}: ${ARGN} holds a quote, a backslash or a line break")
    endif()
    string(APPEND body "inline constexpr std::string_view ${name} = \"${value}\";\n")
  endmacro()

  string(APPEND body "inline constexpr std::string_view kVersion = \"${PROJECT_VERSION}\";\n\n")
  string(APPEND body "// The page's planned reminders: how many, how far ahead, how late one may still be\n")
  string(APPEND body "// announced, and how many delivered ids are remembered.\n")
  fact_number(kMaxReminders std::size_t reminders maxItems)
  fact_number(kReminderHorizonMs std::uint64_t reminders horizonMs)
  fact_number(kMaxReminderLatenessMs std::uint64_t reminders maxLatenessMs)
  fact_number(kRememberedReminderIds std::size_t reminders rememberedIds)
  string(APPEND body "\n// The largest settings backup, in bytes here and in UTF-16 code units on the page.\n")
  fact_number(kMaxBackupLength std::size_t backup maxLength)
  string(APPEND body "\n// The notification of each reminder kind.\n")
  fact_text(kEatingStartTitle notifications eating-start title)
  fact_text(kEatingStartBody notifications eating-start body)
  fact_text(kEatingEndingTitle notifications eating-ending title)
  fact_text(kEatingEndingBody notifications eating-ending body)
  fact_text(kFastingStartTitle notifications fasting-start title)
  fact_text(kFastingStartBody notifications fasting-start body)
  string(APPEND body "\n// The script message handler the page posts commands to (in a script world of its own,\n")
  string(APPEND body "// reached through two document events), and the window property through which the desktop\n")
  string(APPEND body "// layer dispatches events to the page.\n")
  fact_text(kMessageHandler bridge messageHandler)
  fact_text(kScriptWorld bridge scriptWorld)
  fact_text(kCallEvent bridge callEvent)
  fact_text(kAnswerEvent bridge answerEvent)
  fact_text(kEventHook bridge eventHook)

  file(CONFIGURE OUTPUT "${output}" CONTENT "#pragma once
// Generated from web/src/shared/shared-facts.json and project(VERSION); do not edit.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nimbrel::common::facts {

${body}
}  // namespace nimbrel::common::facts
" @ONLY)
endfunction()
