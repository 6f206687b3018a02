# Fails when the program PROGRAM names any shared library it needs (a NEEDED entry of its
# dynamic section, as READELF reads it), or has a loader to find them: the file handed out for
# every Linux must run on a system whatever libraries it has.
execute_process(COMMAND ${READELF} -d -l ${PROGRAM} OUTPUT_VARIABLE dynamic
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*|program interpreter: [^]\n]*" needed "${dynamic}")
if(needed)
  string(REGEX REPLACE " +" " " needed "${needed}")
  list(JOIN needed "; " lines)
  message(FATAL_ERROR "${PROGRAM} is not one static file: ${lines}")
endif()
