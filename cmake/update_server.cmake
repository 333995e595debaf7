# The update server of the build, from packaging/update-server.json: sets NIMBREL_UPDATE_ENDPOINT
# ("https://" + host + "/updates/stable.json") and NIMBREL_UPDATE_PUBLIC_KEY in the caller's scope.
function(nimbrel_update_server settings)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${settings}")
  file(READ "${settings}" text)
  string(JSON host GET "${text}" host)
  string(JSON key GET "${text}" publicKey)
  # Both end up inside a C++ string literal and a URL: only plain characters pass.
  if(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
    message(FATAL_ERROR "${settings}: host \"${host}\" is not a plain host name")
  endif()
  if(NOT key MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "${settings}: publicKey is not Base64")
  endif()
  set(NIMBREL_UPDATE_ENDPOINT "https://${host}/updates/stable.json" PARENT_SCOPE)
  set(NIMBREL_UPDATE_PUBLIC_KEY "${key}" PARENT_SCOPE)
endfunction()
