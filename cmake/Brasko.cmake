# brasko_library(<name> [DEPS ...])
# A static library of every .cpp/.h/.ui file in the current folder (main.cpp excluded),
# so that new classes join their subsystem without touching build files.
function(brasko_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
  file(WRITE ${stub} "// keeps an empty library buildable\n")
  add_library(${name} STATIC ${srcs} ${stub})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC QT_DEPRECATED_WARNINGS)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# brasko_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...])
# A QtTest executable registered with CTest. Tests find the tool servers through
# BRASKO_BIN_DIR and run against the X display and sound server the test script starts.
function(brasko_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brasko_testsupport Qt5::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "BRASKO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QTWEBENGINE_DISABLE_SANDBOX=1")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# Adds every sub-folder holding a CMakeLists.txt.
function(brasko_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
