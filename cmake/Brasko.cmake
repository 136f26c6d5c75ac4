# brasko_library(<name> [SUBDIRS dir...] [EXCLUDE file...] [DEPS ...])
# A static library of every .cpp/.h/.ui file in the current folder and the named sub-folders
# (main.cpp and the EXCLUDE file names left out), so that new classes join their layer without
# touching build files. DEPS are linked PUBLIC; the project's own libraries among them must be
# of lower layers (brasko_check_link_cycles refuses a cycle).
function(brasko_library name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;EXCLUDE;DEPS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(srcs "")
  foreach(dir IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
    list(APPEND srcs ${found})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(src IN LISTS srcs)
    get_filename_component(file ${src} NAME)
    if(file IN_LIST ARG_EXCLUDE)
      list(REMOVE_ITEM srcs ${src})
    endif()
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${dirs})
  set_property(TARGET ${name} PROPERTY AUTOUIC_SEARCH_PATHS ${dirs})
  target_compile_definitions(${name} PUBLIC QT_DEPRECATED_WARNINGS)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY BRASKO_LIBRARIES ${name})
endfunction()

# brasko_module(<name> SOURCES ... [HEADERS_OF lib...] [DEPS ...])
# A library the program loads at run time (QLibrary), written beside the programs. It links
# only DEPS (not project libraries): the project's symbols it uses come from the program that
# loads it, which exports them (HEADERS_OF names the libraries whose headers it includes).
# The libraries it uses cost nothing until it is loaded.
function(brasko_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS_OF;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(lib IN LISTS ARG_HEADERS_OF)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# Fails the configure step when the project's libraries link in a cycle.
function(brasko_check_link_cycles)
  get_property(libs GLOBAL PROPERTY BRASKO_LIBRARIES)
  foreach(lib IN LISTS libs)
    _brasko_visit(${lib} "" "${libs}")
  endforeach()
endfunction()

function(_brasko_visit lib path libs)
  if(lib IN_LIST path)
    string(REGEX REPLACE "^;" "" shown "${path};${lib}")
    string(REPLACE ";" " -> " shown "${shown}")
    message(FATAL_ERROR "The project's libraries link in a cycle: ${shown}")
  endif()
  get_target_property(deps ${lib} LINK_LIBRARIES)
  if(NOT deps)
    return()
  endif()
  foreach(dep IN LISTS deps)
    if(dep IN_LIST libs)
      _brasko_visit(${dep} "${path};${lib}" "${libs}")
    endif()
  endforeach()
endfunction()

# brasko_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...])
# A QtTest executable registered with CTest, linked with the libraries it tests (LIBS)
# and the shared test support only. Tests find the tool servers through BRASKO_BIN_DIR
# and run against the X display and sound server the test script starts. A test whose functions
# wait near midnight for the new day (waitAwayFromMidnight) has that wait, once a run, in its
# TIMEOUT.
function(brasko_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} brasko_testsupport Qt5::Test)
  # The test's own code is optimised less and carries no debug information, which compiles it
  # a third faster (a backtrace names its functions by their symbols); what it tests keeps the
  # build's level and its line tables.
  target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g0>")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # QtTest's watchdog ends a test function that runs longer than this (300 s by default): it
  # fires a few seconds before CTest's time-out, so that a hung function is named, and never
  # earlier than CTest allows.
  math(EXPR watchdog "(${ARG_TIMEOUT} - 5) * 1000")
  set(env "BRASKO_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "QTEST_FUNCTION_TIMEOUT=${watchdog}")
  # The connection guard (tests/guard): no test reaches the default service addresses.
  if(NOT BRASKO_ASAN AND NOT BRASKO_FUZZ)
    list(APPEND env "LD_PRELOAD=$<TARGET_FILE:brasko_connectguard>"
         "BRASKO_CONNECT_GUARD_LOG=${CMAKE_BINARY_DIR}/connect-guard.log")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED brasko_connect_guard)
    add_dependencies(${name} brasko_connectguard)
  endif()
  # The time a test may take also orders the suite (a fresh clone has no times of its own yet):
  # the long ones start first, and the short ones fill the processors beside them.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT} ENVIRONMENT "${env}")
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
