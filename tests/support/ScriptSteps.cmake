# Steps shared by the suites that run as CMake scripts (install, windows).

# Runs a command (in WORK_DIR unless WORKING_DIRECTORY is given), fails the
# test with its output when it fails, and returns what it printed in OUTPUT,
# without the carriage returns of Windows programs.
function(run)
  cmake_parse_arguments(RUN "" "WORKING_DIRECTORY;OUTPUT" "COMMAND" ${ARGN})
  if(NOT RUN_WORKING_DIRECTORY)
    set(RUN_WORKING_DIRECTORY ${WORK_DIR})
  endif()
  execute_process(COMMAND ${RUN_COMMAND} WORKING_DIRECTORY ${RUN_WORKING_DIRECTORY}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  string(REPLACE "\r" "" output "${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${RUN_COMMAND}\n${output}")
  endif()
  if(RUN_OUTPUT)
    set(${RUN_OUTPUT} "${output}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_in text needle what)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: \"${needle}\" not found in:\n${text}")
  endif()
endfunction()
