# cmake -DSOURCE_DIR=<source> -DBUILD_DIR=<Ninja build tree> -P CheckReconfigure.cmake
# Brings the tree up to date, configures it again with nothing changed, builds again and
# fails when that build has any work to do (generated files written again, and so on).
foreach(var SOURCE_DIR BUILD_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("Building the tree" ${CMAKE_COMMAND} --build ${BUILD_DIR})
run("Configuring again" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR})
run("Building after the configure" ${CMAKE_COMMAND} --build ${BUILD_DIR})
if(NOT output MATCHES "ninja: no work to do")
  # The globbed folders are checked on every build; any other step is work a configure made.
  string(REGEX MATCHALL "\\[[0-9]+/[0-9]+\\] [^\n]*" steps "${output}")
  list(FILTER steps EXCLUDE REGEX "Re-checking globbed directories")
  string(REPLACE ";" "\n  " steps "${steps}")
  message(FATAL_ERROR "A configure with nothing new left work for the build:\n  ${steps}")
endif()
message(STATUS "A configure with nothing new leaves nothing to build")
