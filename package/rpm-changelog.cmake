# The RPM package's changelog, made from the entries of package/changelog (Debian's form) in
# RPM's form, newest first as there:
#   * Tue Dec 22 2026 dopkod developers <dopkod@example.org> - 1.0.0-1
#   - First packaged release: ...
#     (a continued line)
# Writes it to `output`; each entry's version gets the package's release.
function(dopkod_rpm_changelog source output release)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(STRINGS ${source} lines)
  set(text "")
  set(items "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^dopkod \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      # RPM's date: weekday, month, day of the month with no leading zero, year.
      math(EXPR day "${CMAKE_MATCH_3}")
      if(text)
        string(APPEND text "\n")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
                         "${CMAKE_MATCH_1} - ${version}-${release}\n${items}")
      set(items "")
    endif()
  endforeach()
  if(NOT text)
    message(FATAL_ERROR "${source}: no entry in Debian's changelog form")
  endif()
  file(WRITE ${output} "${text}")
endfunction()
