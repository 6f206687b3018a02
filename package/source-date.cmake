# The time every file handed out carries: the last commit's, so that the same sources give the
# same bytes whenever and wherever they are built. SOURCE_DATE_EPOCH, where the environment
# sets it (package/release does), else the last commit's time, else, outside a git checkout,
# the time of the latest entry of package/changelog.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(DOPKOD_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE DOPKOD_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE no_commit ERROR_QUIET)
  if(no_commit OR NOT DOPKOD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(DOPKOD_SOURCE_DATE_EPOCH 1797944400)  # Tue, 22 Dec 2026 13:00:00 +0000
  endif()
endif()
# CPack reads the time from its own environment, for the files' times in the packages and
# in the zip.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/cpack-options.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "set(ENV{SOURCE_DATE_EPOCH} ${DOPKOD_SOURCE_DATE_EPOCH})\n")
