# The consumer tests (registered in selftest/CMakeLists.txt): builds the project in this folder
# against the suite one way and runs its CTest as its developer would.
#   cmake -DWAY=<subproject|package|archive> -DSOURCE_DIR=<our sources> -DBUILD_DIR=<our build>
#         -DGENERATOR=<generator> -DTOOLCHAIN=<toolchain file or ""> -DTOOL_DOUBLE=<the test
#         double as the programs see it> -DHANG_TIMEOUT=<seconds> -DWINE=<ON|OFF>
#         -P check_consumer.cmake
# subproject: add_subdirectory of the sources; package: find_package of the installed build;
# archive: find_package of the unpacked archive. Then, with the engines' and our shard variables
# and the engine's filter in ctest's environment:
# - the registered tests are exactly the five calls' cases, each value exactly as written (a
#   lone bracket or a trailing backslash swallows none after it), one call without a prefix;
# - the cases pass against the bundled tool, fail against a failing double, and against a
#   hanging double end by the suite's own message before CTest's TIMEOUT, leaving no home and
#   (natively) no double running;
# - the report files that the outer environment names (XML_OUTPUT_FILE, CASERUN_JUNIT_FILE, as
#   an engine or a CI job sets them for the whole run) are not written by the per-case runs;
# - a changed argument of a call reaches the tests without a rebuild (package way).

cmake_minimum_required(VERSION 3.25)

set(work "${BUILD_DIR}/consumer-${WAY}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/tmp" "${work}/pids")

include("${CMAKE_CURRENT_LIST_DIR}/consumer_checks.cmake")

# Nothing of the outer environment that changes what the suite runs or prints.
foreach(variable CASERUN_BIN_vorn CASERUN_TARGET_X86_64_W64_MINGW32_WRAPPER
                 CASERUN_TARGET_X86_64_LINUX_GNU_WRAPPER CASERUN_UNSTABLE CASERUN_NO_CAPTURE
                 CASERUN_SHUFFLE CASERUN_SHUFFLE_SEED CASERUN_TEST_THREADS CASERUN_TOOL_TIMEOUT
                 TEST_TIMEOUT CASERUN_JUNIT_FILE XML_OUTPUT_FILE)
  unset(ENV{${variable}})
endforeach()

# A path of this machine as the programs see it.
function(runtime_path out path)
  if(WINE)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(configure_args -S "${CMAKE_CURRENT_LIST_DIR}" -B "${work}/build" -G "${GENERATOR}"
                   "-DTOOL_DOUBLE=${TOOL_DOUBLE}" "-DHANG_TIMEOUT=${HANG_TIMEOUT}")
runtime_path(pid_dir "${work}/pids")
list(APPEND configure_args "-DPID_DIR=${pid_dir}")
if(TOOLCHAIN)
  list(APPEND configure_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
if(WAY STREQUAL "subproject")
  list(APPEND configure_args -DSUITE_FROM=subproject "-DSUITE_SOURCE=${SOURCE_DIR}")
  set(suite_dir "${work}/build/new_alarm_intake/suites")
elseif(WAY STREQUAL "package")
  run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${work}/prefix")
  list(APPEND configure_args "-DCMAKE_PREFIX_PATH=${work}/prefix")
  set(suite_dir "${work}/prefix/bin/suites")
else()
  # Packed from what our build made: `cpack` on our build folder would build it again.
  include("${SOURCE_DIR}/cmake/pack_build.cmake")
  pack_build("${BUILD_DIR}" "${work}" archive)
  file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/unpacked")
  file(GLOB top "${work}/unpacked/new_alarm_intake-*")
  list(APPEND configure_args "-DCMAKE_PREFIX_PATH=${top}")
  set(suite_dir "${top}/bin/suites")
endif()
run("configuring the consumer" "${CMAKE_COMMAND}" ${configure_args})
run("building the consumer" "${CMAKE_COMMAND}" --build "${work}/build" -j 4)
file(GLOB suite "${suite_dir}/new_alarm_intake*")

# What the engines and CI machines may have set: none of it narrows a registered case, and no
# case writes the run's report file.
set(ENV{TEST_TOTAL_SHARDS} 3)
set(ENV{TEST_SHARD_INDEX} 2)
set(ENV{CASERUN_TOTAL_SHARDS} 3)
set(ENV{CASERUN_SHARD_INDEX} 1)
set(ENV{TESTBRIDGE_TEST_ONLY} no_such_case)
runtime_path(outer_xml "${work}/outer-xml-output.xml")
runtime_path(outer_junit "${work}/outer-junit.xml")
set(ENV{XML_OUTPUT_FILE} "${outer_xml}")
set(ENV{CASERUN_JUNIT_FILE} "${outer_junit}")
# Natively the homes go to TMPDIR; under Wine to the prefix's temporary folder, and TMPDIR
# stays, since Wine finds its server through it.
if(NOT WINE)
  set(ENV{TMPDIR} "${work}/tmp")
endif()

# The registered tests, as CTest holds them.
run("ctest --show-only" "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" --show-only=json-v1)
set(registered "${output}")
include("${CMAKE_CURRENT_LIST_DIR}/escaping_values.cmake")
set(cases message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted)
set(expected_names "")
foreach(prefix "new_alarm_intake." "failing." "hanging." "${odd_prefix}" "")
  foreach(case IN LISTS cases)
    list(APPEND expected_names "${prefix}${case}")
  endforeach()
endforeach()
list(SORT expected_names)

# json_list(<out> <json> <path...>): the array at the path as a CMake list, each element with its
# semicolons escaped.
function(json_list out json)
  string(JSON length LENGTH "${json}" ${ARGN})
  set(result "")
  if(length GREATER 0)
    math(EXPR last "${length} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${json}" ${ARGN} ${i})
      string(REPLACE ";" "\\;" item "${item}")
      list(APPEND result "${item}")
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# property(<out> <test index> <name>): the test's property value (a list for list properties).
function(property out index name)
  set(${out} "<unset>" PARENT_SCOPE)
  string(JSON count ERROR_VARIABLE none LENGTH "${registered}" tests ${index} properties)
  if(none OR count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON property_name GET "${registered}" tests ${index} properties ${i} name)
    if(property_name STREQUAL name)
      string(JSON type TYPE "${registered}" tests ${index} properties ${i} value)
      if(type STREQUAL "ARRAY")
        json_list(value "${registered}" tests ${index} properties ${i} value)
      else()
        string(JSON value GET "${registered}" tests ${index} properties ${i} value)
      endif()
      set(${out} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(unset_narrowing "CASERUN_TOTAL_SHARDS=unset:;CASERUN_SHARD_INDEX=unset:;TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:;TESTBRIDGE_TEST_ONLY=unset:;XML_OUTPUT_FILE=unset:;CASERUN_JUNIT_FILE=unset:")
string(JSON test_count LENGTH "${registered}" tests)
math(EXPR last "${test_count} - 1")
set(names "")
foreach(index RANGE ${last})
  string(JSON name GET "${registered}" tests ${index} name)
  string(REPLACE ";" "\\;" escaped_name "${name}")
  list(APPEND names "${escaped_name}")
  json_list(command "${registered}" tests ${index} command)
  list(GET command -1 last_word)
  list(FIND command "--exact" at)
  math(EXPR case_at "${at} + 1")
  list(GET command ${case_at} case)
  list(SUBLIST command 0 ${at} runner)
  check("${name} does not run the suite: ${command}" at GREATER 0)
  list(GET runner -1 runner_suite)
  if(WINE)
    check("${name} does not run under Wine: ${command}" runner MATCHES "wine")
  endif()
  file(REAL_PATH "${runner_suite}" runner_suite)
  file(REAL_PATH "${suite}" real_suite)
  check("${name} runs ${runner_suite}, not the suite ${real_suite}" runner_suite STREQUAL real_suite)
  check("${name} runs the case ${case}" name MATCHES "\\.${case}$" OR name STREQUAL case)
  property(modification ${index} ENVIRONMENT_MODIFICATION)
  property(environment ${index} ENVIRONMENT)
  property(timeout ${index} TIMEOUT)
  property(labels ${index} LABELS)
  property(fail_expressions ${index} FAIL_REGULAR_EXPRESSION)
  # Ours, then the call's: one expression per summary format of a run of no case.
  list(LENGTH fail_expressions fail_count)
  check("${name}: FAIL_REGULAR_EXPRESSION ${fail_expressions}" fail_count GREATER_EQUAL 3)
  list(GET fail_expressions 0 first_expression)
  check("${name}: FAIL_REGULAR_EXPRESSION ${fail_expressions}"
        first_expression MATCHES "^\\(no case ran: ${case} is not in the suite")
  set(call_expressions "")
  if(fail_count GREATER 3)
    list(SUBLIST fail_expressions 3 -1 call_expressions)
  endif()
  if(name MATCHES "^hanging\\.")
    set(expected_modification "${unset_narrowing};TEST_TIMEOUT=set:${HANG_TIMEOUT}")
    check("${name}: ENVIRONMENT_MODIFICATION ${modification}"
          modification STREQUAL expected_modification)
    check("${name}: TIMEOUT ${timeout}" timeout EQUAL HANG_TIMEOUT)
  else()
    check("${name}: ENVIRONMENT_MODIFICATION ${modification}"
          modification STREQUAL unset_narrowing)
    check("${name}: TIMEOUT ${timeout}" timeout STREQUAL "<unset>")
  endif()
  if(name MATCHES "^new_alarm_intake\\.|^[a-z_]+$")
    check("${name} has more arguments: ${command}" last_word STREQUAL case)
    check("${name}: ENVIRONMENT ${environment}" environment STREQUAL "<unset>")
    check("${name}: FAIL_REGULAR_EXPRESSION ${fail_expressions}" NOT call_expressions)
    if(name STREQUAL case)
      check("${name}: LABELS ${labels}" labels STREQUAL "unprefixed")
    endif()
  elseif(NOT name MATCHES "^(failing|hanging)\\.")
    # The values with their own syntax: one argument each, one variable each.
    string(JSON words LENGTH "${registered}" tests ${index} command)
    math(EXPR expected_words "${case_at} + 1 + ${odd_argument_count}")
    check("${name}: ${words} words, not ${expected_words}: ${command}" words EQUAL expected_words)
    foreach(i RANGE 1 ${odd_argument_count})
      math(EXPR word "${case_at} + ${i}")
      string(JSON argument GET "${registered}" tests ${index} command ${word})
      check("${name}: argument ${i} is\n${argument}\nexpected\n${odd_argument_${i}}"
            argument STREQUAL "odd_argument_${i}")
    endforeach()
    set(expected_environment "${odd_environment};${odd_second_environment}")
    # The JSON holds each variable apart: the last one with its trailing backslash.
    list(GET environment -1 last_variable)
    list(REMOVE_AT environment -1)
    check("${name}: ENVIRONMENT\n${environment}\nexpected\n${expected_environment}"
          environment STREQUAL expected_environment)
    check("${name}: the last variable of ENVIRONMENT is\n${last_variable}\nexpected\n${odd_trailing_environment}"
          last_variable STREQUAL odd_trailing_environment)
    check("${name}: FAIL_REGULAR_EXPRESSION ${call_expressions}"
          call_expressions STREQUAL odd_fail_expression)
    check("${name}: LABELS ${labels}" labels STREQUAL "escaping")
  endif()
endforeach()
list(SORT names)
check("registered:\n${names}\nexpected:\n${expected_names}" names STREQUAL expected_names)

# Every case once against each tool. (Under Wine the emulator starts a program once more after
# Wine's own start failure; nothing else runs again.)
# Under Wine the homes go to the prefix's temporary folder: the homes there before the run are
# not this run's.
if(WINE)
  if(DEFINED ENV{WINEPREFIX})
    set(wine_prefix "$ENV{WINEPREFIX}")
  else()
    set(wine_prefix "$ENV{HOME}/.wine")
  endif()
  file(GLOB temp_folder "${wine_prefix}/drive_c/users/*/Temp")
  check("no temporary folder in ${wine_prefix}" temp_folder)
  file(GLOB homes_before "${wine_prefix}/drive_c/users/*/Temp/.tmp*")
endif()
# Under Wine fewer at once: a program start there costs tens of milliseconds of the server's time.
if(WINE)
  set(jobs 4)
else()
  set(jobs 6)
endif()
set(seen 0)
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" -j ${jobs}
                        --output-on-failure
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
# Each test's line and the output that follows it, up to the next test's line.
string(REGEX MATCHALL "[0-9]+/[0-9]+ Test +#[0-9]+: [^\n]+" lines "${output}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9]+/[0-9]+ Test +#[0-9]+: ([^ ]+) .*$" "\\1" name "${line}")
  string(FIND "${output}" "${line}" at)
  string(SUBSTRING "${output}" ${at} -1 rest)
  string(LENGTH "${line}" length)
  string(SUBSTRING "${rest}" ${length} -1 rest)
  string(REGEX REPLACE "\n[0-9]+/[0-9]+ Test +#.*$" "" block "${rest}")
  string(REGEX REPLACE "^.*\\.([a-z_]+)$" "\\1" case "${name}")
  math(EXPR seen "${seen} + 1")
  if(name MATCHES "^(failing|hanging)\\.")
    check("${name} did not fail:\n${line}${block}" line MATCHES "\\*\\*\\*Failed +[0-9.]+ sec$")
    check("${name} does not show the case failing:\n${block}"
          block MATCHES "\nrunning 1 test\ntest ${case} \\.\\.\\. FAILED\n")
    if(NOT block MATCHES "\ntest result: FAILED\\. 0 passed; 1 failed; 0 ignored; 0 measured; 2 filtered out; finished in [0-9]+\\.[0-9][0-9]s\n")
      message(FATAL_ERROR "${name} does not show its summary:\n${block}")
    endif()
    if(name MATCHES "^hanging\\.")
      math(EXPR bound "${HANG_TIMEOUT} * 9 / 10")
      if(NOT block MATCHES "\nthe tool was ended after ${bound} seconds \\(TEST_TIMEOUT\\); stdout= stderr=\n")
        message(FATAL_ERROR "${name} does not say that the tool was ended:\n${block}")
      endif()
    endif()
  else()
    check("${name} did not pass:\n${line}${block}" line MATCHES " +Passed +[0-9.]+ sec$")
  endif()
endforeach()
check("ctest ran ${seen} tests, not 15:\n${output}" seen EQUAL 15)
foreach(report "${work}/outer-xml-output.xml" "${work}/outer-junit.xml")
  check("the per-case runs wrote the run's report ${report}" NOT EXISTS "${report}")
endforeach()
check("ctest passed with failing cases:\n${output}" NOT status EQUAL 0)

# No home is left: natively TMPDIR is empty; under Wine no home that this run made in the
# temporary folder names this consumer's tool.
if(NOT WINE)
  file(GLOB left "${work}/tmp/*" "${work}/tmp/.*")
  check("left in TMPDIR: ${left}" NOT left)
else()
  file(GLOB homes "${wine_prefix}/drive_c/users/*/Temp/.tmp*")
  foreach(home IN LISTS homes)
    if(NOT home IN_LIST homes_before AND EXISTS "${home}/.claude/settings.json")
      file(READ "${home}/.claude/settings.json" text)
      check("a home of this test is left: ${home}" NOT text MATCHES "consumer-${WAY}")
    endif()
  endforeach()
endif()
if(NOT WINE)
  # Each hanging double noted its number and start; none of them runs on.
  file(GLOB pid_files "${work}/pids/[0-9]*")
  list(LENGTH pid_files doubles)
  check("${doubles} hanging doubles noted themselves, not 3" doubles EQUAL 3)
  foreach(pid_file IN LISTS pid_files)
    get_filename_component(pid "${pid_file}" NAME)
    file(READ "${pid_file}" started)
    if(EXISTS "/proc/${pid}/stat")
      file(READ "/proc/${pid}/stat" stat)
      string(REGEX REPLACE "^.*\\) " "" fields "${stat}")
      string(REPLACE " " ";" fields "${fields}")
      list(GET fields 19 now_started)
      check("the hanging double ${pid} still runs" NOT now_started STREQUAL started)
    endif()
  endforeach()
endif()

# A changed argument reaches the tests at once, with nothing rebuilt.
if(WAY STREQUAL "package")
  run("configuring again" "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${work}/build"
      -DBUNDLED_LABEL=relabelled)
  run("ctest -N -L relabelled" "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" -N -L relabelled)
  check("the new label did not reach the tests:\n${output}"
        output MATCHES "\nTotal Tests: 3\n")
endif()

if(NOT KEEP)
  file(REMOVE_RECURSE "${work}")
endif()
