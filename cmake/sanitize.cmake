# A build for one sanitizer run (scripts/sanitize.sh): NIMBREL_SANITIZE=address adds
# AddressSanitizer with UndefinedBehaviorSanitizer (any report fails), =thread adds
# ThreadSanitizer. Such a build holds the libraries, the unit tests and the harness only: the
# page, the application and its end-to-end tests stay with the main build.
set(NIMBREL_SANITIZE "" CACHE STRING "Sanitizer build: empty, address (with undefined) or thread")
set_property(CACHE NIMBREL_SANITIZE PROPERTY STRINGS "" address thread)

if(NIMBREL_SANITIZE STREQUAL "address")
  set(nimbrel_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(NIMBREL_SANITIZE STREQUAL "thread")
  set(nimbrel_sanitize_flags -fsanitize=thread)
elseif(NOT NIMBREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "NIMBREL_SANITIZE must be empty, address or thread, not ${NIMBREL_SANITIZE}")
endif()

if(NIMBREL_SANITIZE)
  # The sanitizers' instrumentation makes GCC 12 see uninitialised values that are not there.
  add_compile_options(${nimbrel_sanitize_flags} -Wno-maybe-uninitialized)
  add_link_options(${nimbrel_sanitize_flags})
endif()
