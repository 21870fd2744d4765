# caserun_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <args>...]
#                        [PROPERTIES <name> <value>...] [DISCOVERY_TIMEOUT <seconds>])
#
# Registers each case of the suite <target> (built here, or imported such as
# `new_alarm_intake::suite`) as a CTest test of its own, named "<prefix><case>" (prefix default:
# the suite's file name without its ending, then "."; `TEST_PREFIX ""` is no prefix), that runs
# the suite with `--exact <case>` and any EXTRA_ARGS, with the test properties PROPERTIES. The
# cases are read when ctest starts, from the suite's `--list` output, and read again whenever the
# suite is not the file they were read from (its size and content digest), the arguments of the
# call have changed, or this module has. The suite runs through the target's
# CROSSCOMPILING_EMULATOR (when cross-compiling, else through the project's
# CMAKE_CROSSCOMPILING_EMULATOR) for the listing and for every test, so an imported Windows suite
# runs under Wine too.
#
# Every generator works, multi-configuration ones included: each configuration has its tests
# file of its own, and `ctest -C <config>` runs that configuration's suite.
#
# Values reach the tests exactly as given: backslashes (a trailing one too), quotes, `$`, `#`,
# lone `[` or `]`, semicolons inside one EXTRA_ARGS argument, non-ASCII text. The arguments are
# read one by one, never as a list, so none of them swallows the ones after it. Generator
# expressions are evaluated, as in add_test. A value of PROPERTIES is one argument:
# `ENVIRONMENT "A=1;B=2"` sets two variables (a list property takes its value apart at the
# semicolons, as set_tests_properties does; CMake has no way to give one variable of ENVIRONMENT
# a semicolon).
#
# Each registered test is already one case, so the variables that would narrow a run again (the
# engines' and our own sharding, the engine's filter) and those that name one report file for
# the whole run (XML_OUTPUT_FILE, CASERUN_JUNIT_FILE: each case would overwrite the one before)
# are unset for it, through ENVIRONMENT_MODIFICATION, ahead of any that PROPERTIES gives. A
# TIMEOUT in PROPERTIES reaches the suite as TEST_TIMEOUT: the suite then ends a tool that hangs
# with a message and removes the case's home before ctest would kill the suite. A registered test
# that runs no case (the case has left the suite since ctest read the list, or EXTRA_ARGS leave
# it out) fails: its FAIL_REGULAR_EXPRESSION, ahead of any that PROPERTIES gives, matches a
# summary of no case run and says so.
#
# A target may be discovered several times in one directory (against different tools, say) when
# each call has its own TEST_PREFIX.

# The module uses block() and $<PATH:...>; an older CMake would fail later, and less clearly.
if(CMAKE_VERSION VERSION_LESS 3.25)
  message(FATAL_ERROR "caserun_discover_tests needs CMake 3.25 or later; this is CMake "
                      "${CMAKE_VERSION}")
endif()

# The variables that narrow a run: cleared for the listing and for every registered test.
macro(_caserun_narrowing_variables out)
  set(${out} CASERUN_TOTAL_SHARDS CASERUN_SHARD_INDEX TEST_TOTAL_SHARDS TEST_SHARD_INDEX
             TESTBRIDGE_TEST_ONLY)
endmacro()

# The variables that name one report file for a whole run: cleared likewise.
macro(_caserun_report_variables out)
  set(${out} XML_OUTPUT_FILE CASERUN_JUNIT_FILE)
endmacro()

# A bracket argument that holds `value` unchanged: its `=`s are more than in any `]=...=]` of the
# value, and than in a `]=...=` that ends it (that would close the bracket with its last `]`).
function(_caserun_bracket out value)
  set(equals "=")
  while(value MATCHES "]${equals}(]|$)")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

function(caserun_discover_tests target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "caserun_discover_tests: ${target} is not a target")
  endif()

  # The arguments one at a time: ARGV<n> holds each exactly as the caller wrote it, where a list
  # of them (cmake_parse_arguments) would join a lone `[` or a trailing `\` with what follows.
  set(section "")
  set(has_prefix FALSE)
  set(discovery_timeout 60)
  set(arg_count 0)
  set(property_count 0)
  set(awaiting_value FALSE)
  set(i 1)
  while(i LESS ARGC)
    set(word "${ARGV${i}}")
    math(EXPR i "${i} + 1")
    if(section MATCHES "^(TEST_PREFIX|DISCOVERY_TIMEOUT)$")
      if(section STREQUAL "TEST_PREFIX")
        set(prefix "${word}")
        set(has_prefix TRUE)
      elseif(NOT word MATCHES "^[0-9]+(\\.[0-9]+)?$")
        message(FATAL_ERROR "caserun_discover_tests: DISCOVERY_TIMEOUT \"${word}\" is not a "
                            "number of seconds")
      else()
        set(discovery_timeout "${word}")
      endif()
      set(section "")
    elseif(awaiting_value)
      set(property_value_${property_count} "${word}")
      math(EXPR property_count "${property_count} + 1")
      set(awaiting_value FALSE)
    elseif(word MATCHES "^(TEST_PREFIX|DISCOVERY_TIMEOUT|EXTRA_ARGS|PROPERTIES)$")
      set(section "${word}")
    elseif(section STREQUAL "EXTRA_ARGS")
      set(arg_${arg_count} "${word}")
      math(EXPR arg_count "${arg_count} + 1")
    elseif(section STREQUAL "PROPERTIES")
      set(property_name_${property_count} "${word}")
      set(awaiting_value TRUE)
    else()
      message(FATAL_ERROR "caserun_discover_tests: unknown argument \"${word}\"")
    endif()
  endwhile()
  if(section MATCHES "^(TEST_PREFIX|DISCOVERY_TIMEOUT)$")
    message(FATAL_ERROR "caserun_discover_tests: ${section} has no value")
  endif()
  if(awaiting_value)
    message(FATAL_ERROR "caserun_discover_tests: the property "
                        "\"${property_name_${property_count}}\" has no value")
  endif()
  if(NOT has_prefix)
    set(prefix "$<PATH:GET_STEM,LAST_ONLY,$<TARGET_FILE:${target}>>.")
  endif()

  # Calls are told apart by their prefix; the files of each call are numbered.
  get_property(calls DIRECTORY PROPERTY CASERUN_DISCOVERED)
  string(MD5 call_key "${target} ${prefix}")
  if(call_key IN_LIST calls)
    message(FATAL_ERROR "caserun_discover_tests: ${target} is discovered twice here with the "
                        "prefix \"${prefix}\": give each call its own TEST_PREFIX")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CASERUN_DISCOVERED "${call_key}")
  list(LENGTH calls number)
  string(MAKE_C_IDENTIFIER "${target}" stem)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/caserun_discovered/${stem}_${number}")
  set(include_file "${base}_include.cmake")
  # One tests file per configuration where the generator has several, as the suite is one file
  # per configuration there.
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(tests_file "${base}_tests-$<CONFIG>.cmake")
    set(values_file "${base}_values-$<CONFIG>.cmake")
  else()
    set(tests_file "${base}_tests.cmake")
    set(values_file "${base}_values.cmake")
  endif()

  set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator "$<IF:$<BOOL:${emulator}>,${emulator},${CMAKE_CROSSCOMPILING_EMULATOR}>")
  endif()

  # What ctest reads: each value of the call in a variable of its own, so that none is split.
  set(values "")
  _caserun_bracket(text "$<TARGET_FILE:${target}>")
  string(APPEND values "set(CASERUN_SUITE ${text})\n")
  _caserun_bracket(text "${emulator}")
  string(APPEND values "set(CASERUN_EMULATOR ${text})\n")
  _caserun_bracket(text "${prefix}")
  string(APPEND values "set(CASERUN_PREFIX ${text})\n")
  _caserun_bracket(text "${discovery_timeout}")
  string(APPEND values "set(CASERUN_DISCOVERY_TIMEOUT ${text})\n")
  _caserun_bracket(text "${tests_file}")
  string(APPEND values "set(CASERUN_TESTS_FILE ${text})\n")
  _caserun_bracket(text "${target}_NOT_BUILT")
  string(APPEND values "set(CASERUN_NOT_BUILT ${text})\n")
  set(n 0)
  while(n LESS arg_count)
    _caserun_bracket(text "${arg_${n}}")
    string(APPEND values "set(CASERUN_ARG_${n} ${text})\n")
    math(EXPR n "${n} + 1")
  endwhile()
  string(APPEND values "set(CASERUN_ARG_COUNT ${arg_count})\n")

  # The properties as name and value pairs. Ours come first in ENVIRONMENT_MODIFICATION and
  # FAIL_REGULAR_EXPRESSION, whose lists the caller's values then extend.
  set(modification "")
  _caserun_narrowing_variables(narrowing)
  _caserun_report_variables(reports)
  foreach(variable IN LISTS narrowing reports)
    list(APPEND modification "${variable}=unset:")
  endforeach()
  set(count 0)
  set(n 0)
  while(n LESS property_count)
    set(name "${property_name_${n}}")
    set(value "${property_value_${n}}")
    if(name STREQUAL "TIMEOUT")
      string(APPEND modification ";TEST_TIMEOUT=set:${value}")
    endif()
    if(name STREQUAL "ENVIRONMENT_MODIFICATION")
      set(user_modification "${value}")
    elseif(name STREQUAL "FAIL_REGULAR_EXPRESSION")
      set(user_fail_expression "${value}")
    else()
      _caserun_bracket(text "${name}")
      string(APPEND values "set(CASERUN_PROPERTY_${count} ${text})\n")
      _caserun_bracket(text "${value}")
      string(APPEND values "set(CASERUN_VALUE_${count} ${text})\n")
      math(EXPR count "${count} + 1")
    endif()
    math(EXPR n "${n} + 1")
  endwhile()
  if(DEFINED user_modification)
    string(APPEND modification ";${user_modification}")
  endif()
  _caserun_bracket(text "ENVIRONMENT_MODIFICATION")
  string(APPEND values "set(CASERUN_PROPERTY_${count} ${text})\n")
  _caserun_bracket(text "${modification}")
  string(APPEND values "set(CASERUN_VALUE_${count} ${text})\n")
  math(EXPR count "${count} + 1")
  string(APPEND values "set(CASERUN_PROPERTY_COUNT ${count})\n")
  if(DEFINED user_fail_expression)
    _caserun_bracket(text "${user_fail_expression}")
    string(APPEND values "set(CASERUN_FAIL_EXPRESSION ${text})\n")
  else()
    string(APPEND values "unset(CASERUN_FAIL_EXPRESSION)\n")
  endif()

  _caserun_bracket(script "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  string(APPEND values "file(SHA256 \"\${CMAKE_CURRENT_LIST_FILE}\" CASERUN_CALL_DIGEST)\n"
                       "include(${script})\n")
  file(GENERATE OUTPUT "${values_file}" CONTENT "${values}")

  # What ctest includes: the values of the configuration it runs. Without `-C` (or with a
  # configuration the generator does not have) a multi-configuration build has no suite to list:
  # ctest then says so, as for any test of such a build.
  if(multi_config)
    _caserun_bracket(not_available "${target}_NOT_AVAILABLE")
    set(include_text "string(TOUPPER \"\${CTEST_CONFIGURATION_TYPE}\" _caserun_config)\n")
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      string(TOUPPER "${config}" upper)
      _caserun_bracket(config_text "${upper}")
      _caserun_bracket(file_text "${base}_values-${config}.cmake")
      string(APPEND include_text "if(_caserun_config STREQUAL ${config_text})\n"
                                 "  include(${file_text})\n  return()\nendif()\n")
    endforeach()
    string(APPEND include_text "add_test(${not_available} NOT_AVAILABLE)\n")
  else()
    _caserun_bracket(file_text "${values_file}")
    set(include_text "include(${file_text})\n")
  endif()
  file(WRITE "${include_file}" "${include_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Lists the suite's cases and writes the tests file, `made_from` its first line (at ctest time).
function(_caserun_write_tests made_from)
  # ctest's environment is the tests' environment too: cleared for the listing only.
  _caserun_narrowing_variables(cleared)
  _caserun_report_variables(reports)
  list(APPEND cleared ${reports} TEST_SHARD_STATUS_FILE TEST_PREMATURE_EXIT_FILE)
  foreach(variable IN LISTS cleared)
    if(DEFINED ENV{${variable}})
      set(saved_${variable} "$ENV{${variable}}")
      unset(ENV{${variable}})
    endif()
  endforeach()
  execute_process(COMMAND ${CASERUN_EMULATOR} "${CASERUN_SUITE}" --list
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                  RESULT_VARIABLE listed TIMEOUT ${CASERUN_DISCOVERY_TIMEOUT})
  foreach(variable IN LISTS cleared)
    if(DEFINED saved_${variable})
      set(ENV{${variable}} "${saved_${variable}}")
    endif()
  endforeach()
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${CASERUN_SUITE} failed (${listed}):\n"
                        "${listing}${listing_errors}")
  endif()

  set(command "")
  foreach(word IN LISTS CASERUN_EMULATOR)
    _caserun_bracket(text "${word}")
    string(APPEND command " ${text}")
  endforeach()
  _caserun_bracket(text "${CASERUN_SUITE}")
  string(APPEND command " ${text} --exact")
  set(extra_args "")
  set(i 0)
  while(i LESS CASERUN_ARG_COUNT)
    _caserun_bracket(text "${CASERUN_ARG_${i}}")
    string(APPEND extra_args " ${text}")
    math(EXPR i "${i} + 1")
  endwhile()
  set(properties "")
  set(i 0)
  while(i LESS CASERUN_PROPERTY_COUNT)
    _caserun_bracket(name "${CASERUN_PROPERTY_${i}}")
    _caserun_bracket(value "${CASERUN_VALUE_${i}}")
    string(APPEND properties " ${name} ${value}")
    math(EXPR i "${i} + 1")
  endwhile()

  # The listing is one "<name>: test" line per case, then a blank line and the count line.
  string(REPLACE "\r" "" listing "${listing}")
  string(REGEX MATCHALL "[^\n]+: test\n" lines "${listing}")
  set(content "${made_from}\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ": test\n$" "" case "${line}")
    _caserun_bracket(test_name "${CASERUN_PREFIX}${case}")
    _caserun_bracket(case_text "${case}")
    # The summary of a run that ran no case, in each format (pretty and terse, JSON, JUnit); the
    # group in front is never needed to match and is there for ctest to show: ctest names the
    # expression that matched. No `;` and no lone bracket, so the list splits where it should.
    string(REGEX REPLACE "[^A-Za-z0-9_:]" "." shown "${case}")
    set(message "(no case ran: ${shown} is not in the suite or the arguments leave it out. )?")
    string(CONCAT expressions
           "${message}test result: [A-Za-z]+\\. 0 passed. 0 failed. 0 ignored. 0 measured.;"
           "${message}\"type\": \"suite\", \"event\": \"[a-z]+\", \"passed\": 0, "
           "\"failed\": 0, \"ignored\": 0, \"measured\": 0,;"
           "${message}<testsuite [^>]* tests=\"0\"")
    if(DEFINED CASERUN_FAIL_EXPRESSION)
      string(APPEND expressions ";${CASERUN_FAIL_EXPRESSION}")
    endif()
    _caserun_bracket(expressions "${expressions}")
    string(APPEND content "add_test(${test_name}${command} ${case_text}${extra_args})\n"
                          "set_tests_properties(${test_name} PROPERTIES${properties}"
                          " FAIL_REGULAR_EXPRESSION ${expressions})\n")
  endforeach()
  # Written whole and then moved in place, so that a ctest started meanwhile reads the old file
  # or the new one, never half of one.
  file(WRITE "${CASERUN_TESTS_FILE}.new" "${content}")
  file(RENAME "${CASERUN_TESTS_FILE}.new" "${CASERUN_TESTS_FILE}")
endfunction()

# Included by ctest (through the values file above): lists the suite's cases when the tests file
# was not made from this very suite and call, and registers them.
if(DEFINED CASERUN_TESTS_FILE)
  block()
    if(NOT EXISTS "${CASERUN_SUITE}")
      add_test("${CASERUN_PREFIX}NOT_BUILT" "${CASERUN_NOT_BUILT}")
      return()
    endif()
    # What the tests file is made from: the suite by size and content (an archive or an install
    # over an older one keeps the files' times), the call's values, this module.
    file(SIZE "${CASERUN_SUITE}" suite_size)
    file(SHA256 "${CASERUN_SUITE}" suite_digest)
    file(SHA256 "${CMAKE_CURRENT_LIST_FILE}" module_digest)
    string(JOIN " " made_from "# made from" ${suite_size} ${suite_digest} ${CASERUN_CALL_DIGEST}
           ${module_digest})
    set(stale TRUE)
    if(EXISTS "${CASERUN_TESTS_FILE}")
      file(STRINGS "${CASERUN_TESTS_FILE}" first_line LIMIT_COUNT 1)
      if(first_line STREQUAL made_from)
        set(stale FALSE)
      endif()
    endif()
    if(stale)
      _caserun_write_tests("${made_from}")
    endif()
    include("${CASERUN_TESTS_FILE}")
  endblock()
endif()
