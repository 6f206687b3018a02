# The Debian package, made by CPack from the same build and the same install rules.

set(DOPKOD_MAINTAINER "dopkod developers <dopkod@example.org>"
    CACHE STRING "The Debian package's maintainer, as \"name <address>\"")

# The package's documentation: the copyright notice, and the changelog compressed as Debian
# wants it. The changelog's latest entry must name the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^dopkod \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog: the latest entry is not for ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
  COMMAND gzip -9n -c ${CMAKE_CURRENT_LIST_DIR}/changelog > ${CMAKE_BINARY_DIR}/package/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dopkod)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching program: adding integers in binary two's complement")
set(CPACK_PACKAGE_DESCRIPTION [=[
A console program with a Russian interface that shows, step by step, how
whole numbers are added in 32-digit binary two's complement. The user types
two non-negative and two negative integers of magnitude at most 31000; the
program lists every operand as 32 binary digits, adds the digit vectors with
a ripple carry, lists each sum, computes its decimal value back from the
digits, and on request records both sums in a text file (code page 866).

It runs on a colour text terminal in any locale whose character set has the
Cyrillic letters, and from a pipe, when it writes a plain-text transcript.]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOPKOD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_CROSSCOMPILING)
  # Built for another machine, the package is for that machine's architecture, not this one's
  # (which CPack would ask dpkg for); dpkg-architecture names it from the target's triplet.
  execute_process(
    COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
