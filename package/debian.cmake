# The packages, made by CPack from the same build and the same install rules: the Debian
# package, and for a static program the RPM package and a tarball to run without installing.

include(${CMAKE_CURRENT_LIST_DIR}/source-date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/rpm-changelog.cmake)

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
set(CPACK_PACKAGE_VENDOR "dopkod developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Teaching program: adding integers in binary two's complement")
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
if(DOPKOD_STATIC)
  # The static program needs no library of the system, and so the package depends on none: it
  # installs on any release of any Debian-based system. Its lintian overrides say why the
  # program is static.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dopkod)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The RPM package, for the RPM-based systems: the same files, its own fields.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_URL "https://example.org/dopkod"
    CACHE STRING "The RPM package's URL: where the program is published")
set(CPACK_RPM_PACKAGE_GROUP "Education")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
# The folders that every system's own packages hold are not this package's to own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/ru /usr/share/man/ru/man1 /usr/share/doc)
# Every file staged for it has the same time, and the lintian overrides stay out of it
# (package/staged-files.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged-files.cmake)
# Its changelog: the entries of package/changelog, in RPM's form.
dopkod_rpm_changelog(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/package/rpm-changelog
  ${CPACK_RPM_PACKAGE_RELEASE})
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/package/rpm-changelog)
# Nothing found by looking into the files is required: the static program needs only what
# rpm itself provides. The program is stripped already, and the build machine's own tools
# neither strip a program of another architecture nor make it a debug package. The build host
# is a name of its own, the build time and the files' times SOURCE_DATE_EPOCH (set by
# package/source-date.cmake), so that no machine or hour shows in the package.
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${DOPKOD_MAINTAINER}
%define __os_install_post %{nil}
%define debug_package %{nil}
%define _build_id_links none
%define _buildhost dopkod
%define source_date_epoch_from_changelog 0
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
# RPM's name for the target's architecture, where it is not the processor's (armv7hl).
if(NOT DEFINED DOPKOD_RPM_ARCHITECTURE)
  set(DOPKOD_RPM_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(CMAKE_CROSSCOMPILING)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${DOPKOD_RPM_ARCHITECTURE})
endif()

include(CPack)

if(DOPKOD_STATIC)
  # The tarball, for any other system or to run without installing: the program, both manual
  # pages as man(1) finds them under man/ (MANPATH=.../man), the README and the licence, in one
  # folder named after the package, the version and the architecture. Its files are in name
  # order, owned by root, with SOURCE_DATE_EPOCH's time and the modes of the install, whatever
  # the checkout's umask.
  if(NOT DEFINED DOPKOD_TARBALL_ARCHITECTURE)
    set(DOPKOD_TARBALL_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  set(name dopkod-${PROJECT_VERSION}-linux-${DOPKOD_TARBALL_ARCHITECTURE})
  set(tree ${CMAKE_BINARY_DIR}/tarball/${name})
  set(tarball ${CMAKE_BINARY_DIR}/${name}.tar.gz)
  add_custom_command(OUTPUT ${tarball}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/tarball
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}/man/man1 ${tree}/man/ru/man1
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dopkod> ${tree}/dopkod
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/dopkod.1 ${tree}/man/man1/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/ru/dopkod.1 ${tree}/man/ru/man1/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
            ${tree}/
    COMMAND sh -c "tar -C \"$0\" --sort=name --owner=0 --group=0 --numeric-owner \
            --mode=u+rw,go-w,a+rX --mtime=@$1 --format=gnu -cf - \"$2\" | gzip -9n > \"$3\""
            ${CMAKE_BINARY_DIR}/tarball ${DOPKOD_SOURCE_DATE_EPOCH} ${name} ${tarball}
    DEPENDS dopkod ${PROJECT_SOURCE_DIR}/man/dopkod.1 ${PROJECT_SOURCE_DIR}/man/ru/dopkod.1
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    VERBATIM)
  add_custom_target(tarball ALL DEPENDS ${tarball})
endif()
