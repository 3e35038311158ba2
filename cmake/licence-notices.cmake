# The library files' licence notices, from the same staged tree the executable
# embeds, in its layout: one rule for the Debian package and the Windows one.
function(folvento_install_licence_notices destination)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/host/assets/generated/served/ DESTINATION ${destination}
          FILES_MATCHING PATTERN "*LICENSE*")
endfunction()
