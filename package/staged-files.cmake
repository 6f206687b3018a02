# Run by CPack once the files are staged, before each package is made. Every staged file and
# folder gets SOURCE_DATE_EPOCH's time, since rpm only brings later times down to it and keeps
# the earlier ones, which are those of the checkout and the build. The lintian overrides are
# the Debian package's alone: an RPM system has no folder to own them.
execute_process(COMMAND find . -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  WORKING_DIRECTORY ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
  COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_GENERATOR STREQUAL "RPM")
  file(REMOVE_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian)
endif()
