# The zip for Windows, made by CPack from the cross-build: dopkod.exe, the text to read first
# (Russian and English, in the system's own UTF-8 with its byte-order mark so that Notepad
# shows it right) and the licence, in one folder named after the version. Both texts get CR LF
# line ends, which older Notepads need, however the checkout ends its lines.
include(${CMAKE_CURRENT_LIST_DIR}/../source-date.cmake)
install(TARGETS dopkod RUNTIME DESTINATION .)
# Puts the text `source` in the zip as `name`, its lines ended by CR LF.
function(dopkod_zip_text source name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zip/${name} "${content}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/${name} DESTINATION .)
endfunction()
dopkod_zip_text(${CMAKE_CURRENT_LIST_DIR}/README.txt README.txt)
dopkod_zip_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dopkod)
# x64 for 64-bit Windows, x86 for 32-bit Windows (which 64-bit Windows runs too).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(DOPKOD_WINDOWS_EDITION x64)
else()
  set(DOPKOD_WINDOWS_EDITION x86)
endif()
set(CPACK_PACKAGE_FILE_NAME dopkod-${PROJECT_VERSION}-windows-${DOPKOD_WINDOWS_EDITION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/rezip.cmake)
include(CPack)
