# What the consumer checks share (included by check_consumer.cmake, check_upgrade.cmake and
# check_own_vorn.cmake).

function(check condition_text)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${condition_text}")
  endif()
endfunction()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  check("${what} failed (${status}):\n${output}" status EQUAL 0)
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Nothing of the outer environment that changes what the suite runs or prints.
foreach(variable CASERUN_BIN_vorn CASERUN_UNSTABLE CASERUN_NO_CAPTURE CASERUN_SHUFFLE
                 CASERUN_SHUFFLE_SEED CASERUN_TEST_THREADS CASERUN_TOOL_TIMEOUT TEST_TIMEOUT
                 CASERUN_JUNIT_FILE XML_OUTPUT_FILE)
  unset(ENV{${variable}})
endforeach()

# registered_tests(<out> <build dir> [ctest arguments...]): the tests that ctest holds there, as
# the JSON of `--show-only=json-v1`. registered_names(<out> <json>): their names, sorted.
function(registered_tests out build)
  run("ctest --show-only" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --show-only=json-v1
      ${ARGN})
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(registered_names out json)
  string(JSON count LENGTH "${json}" tests)
  set(names "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON name GET "${json}" tests ${index} name)
      list(APPEND names "${name}")
    endforeach()
  endif()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# run_tests(<build dir> <failing> [ctest arguments...]): runs every registered test there; those
# named in the list <failing> must fail, every other one must pass, and ctest must run them all.
# Sets `output` to ctest's output.
function(run_tests build failing)
  execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -j 4 --output-on-failure
                          ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCHALL "[0-9]+/[0-9]+ Test +#[0-9]+: [^\n]+" lines "${output}")
  list(LENGTH lines seen)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9]+/[0-9]+ Test +#[0-9]+: ([^ ]+) .*$" "\\1" name "${line}")
    if(name IN_LIST failing)
      check("${name} did not fail:\n${output}" line MATCHES "\\*\\*\\*Failed")
    else()
      check("${name} did not pass:\n${output}" line MATCHES " +Passed +[0-9.]+ sec$")
    endif()
  endforeach()
  registered_tests(json "${build}" ${ARGN})
  registered_names(names "${json}")
  list(LENGTH names expected)
  check("ctest ran ${seen} tests, not ${expected}:\n${output}" seen EQUAL expected)
  if(failing)
    check("ctest passed with failing tests:\n${output}" NOT status EQUAL 0)
  else()
    check("ctest failed:\n${output}" status EQUAL 0)
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()
