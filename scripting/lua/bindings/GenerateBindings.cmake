# Runs the binding generator in script mode (cmake -P). The generator exits with
# 0 even when a declaration does not parse, so success is judged by the output:
# it must exist and define the open function. A failed run leaves no file, so
# the build stops instead of compiling stale or half-written wrappers.
#   -DGENERATOR=... -DHOOKS=... -DPACKAGE=<name> -DINPUT=<file.pkg> -DOUTPUT=<file.cpp>
set(tmp "${OUTPUT}.tmp")
file(REMOVE "${tmp}")
execute_process(
  COMMAND "${GENERATOR}" -L "${HOOKS}" -n "${PACKAGE}" -o "${tmp}" "${INPUT}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(ok FALSE)
if(rc EQUAL 0 AND EXISTS "${tmp}")
  file(READ "${tmp}" text)
  string(FIND "${text}" "TOLUA_API int tolua_${PACKAGE}_open (lua_State* tolua_S)\n{" at)
  if(NOT at EQUAL -1)
    set(ok TRUE)
  endif()
endif()
if(NOT ok)
  file(REMOVE "${tmp}")
  message(FATAL_ERROR "binding generation of ${INPUT} failed:\n${out}\n${err}")
endif()
if(err MATCHES "[^\n]")
  message("${err}")
endif()
file(RENAME "${tmp}" "${OUTPUT}")
