# cmake -DLOG=<file> -P CheckConnectGuard.cmake: fails when the connection guard noted a
# connection to the default service addresses during the run.
if(EXISTS "${LOG}")
  file(READ "${LOG}" noted)
  if(NOT noted STREQUAL "")
    message(FATAL_ERROR "Tests connected to the default service addresses (those of scripts/run.sh); "
                        "give them a deployment.ini (writeUnreachableDeployment or their own servers):\n${noted}")
  endif()
endif()
message(STATUS "No test connected to the default service addresses")
