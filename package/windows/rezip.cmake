# Run by CPack once it has made the zip: the zip made again with `zip -X`, so that it holds no
# owner of the build's files, every file with SOURCE_DATE_EPOCH's time (a zip's times are
# local: read as UTC), in name order. The same files then give the same bytes on any machine.
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/rezip)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${tree})
  file(REMOVE ${zip})
  execute_process(
    COMMAND sh -c "find . -exec touch -h -d @$0 {} + && find . -type f | LC_ALL=C sort |
                   TZ=UTC zip -X -D -q -9 -@ \"$1\""
            $ENV{SOURCE_DATE_EPOCH} ${zip}
    WORKING_DIRECTORY ${tree}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
