# The zip for Windows, made by CPack from the cross-build: dopkod.exe, the text to read first
# (Russian and English, in the system's own UTF-8 with its byte-order mark so that Notepad
# shows it right) and the licence, in one folder named after the version.
install(TARGETS dopkod RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/README.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME dopkod)
set(CPACK_PACKAGE_FILE_NAME dopkod-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
