# Run by CPack once the files are staged, before each package is made: the lintian overrides
# are the Debian package's alone, and an RPM system has no folder to own them.
if(CPACK_GENERATOR STREQUAL "RPM")
  file(REMOVE_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian)
endif()
