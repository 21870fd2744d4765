# caserun_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <args>...]
#                        [PROPERTIES <name> <value>...] [DISCOVERY_TIMEOUT <seconds>])
#
# Registers each case of the suite <target> (built here, or imported such as
# `new_alarm_intake::suite`) as a CTest test of its own, named "<prefix><case>" (prefix default:
# the suite's file name without its ending, then "."), that runs the suite with `--exact <case>`
# and any EXTRA_ARGS, with the test properties PROPERTIES. The cases are read when ctest starts,
# from the suite's `--list` output, and read again whenever the suite is newer than the list or
# the arguments of the call have changed. The suite runs through the target's
# CROSSCOMPILING_EMULATOR (when cross-compiling, else through the project's
# CMAKE_CROSSCOMPILING_EMULATOR) for the listing and for every test, so an imported Windows suite
# runs under Wine too.
#
# Values reach the tests exactly as given: backslashes, quotes, `$`, `#`, semicolons inside one
# EXTRA_ARGS argument, non-ASCII text. Generator expressions are evaluated, as in add_test. A
# value of PROPERTIES is one argument: `ENVIRONMENT "A=1;B=2"` sets two variables (a list
# property takes its value apart at the semicolons; CMake has no way to give one variable of
# ENVIRONMENT a semicolon).
#
# Each registered test is already one case, so the variables that would narrow a run again (the
# engines' and our own sharding, the engine's filter) are unset for it, through
# ENVIRONMENT_MODIFICATION, ahead of any that PROPERTIES gives. A TIMEOUT in PROPERTIES reaches the
# suite as TEST_TIMEOUT: the suite then ends a tool that hangs with a message and removes the
# case's home before ctest would kill the suite.
#
# A target may be discovered several times in one directory (against different tools, say) when
# each call has its own TEST_PREFIX.

# The variables that narrow a run: cleared for the listing and for every registered test.
macro(_caserun_narrowing_variables out)
  set(${out} CASERUN_TOTAL_SHARDS CASERUN_SHARD_INDEX TEST_TOTAL_SHARDS TEST_SHARD_INDEX
             TESTBRIDGE_TEST_ONLY)
endmacro()

# A bracket argument that holds `value` unchanged.
function(_caserun_bracket out value)
  set(equals "=")
  while(value MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

function(caserun_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TEST_PREFIX;DISCOVERY_TIMEOUT"
                        "EXTRA_ARGS;PROPERTIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "caserun_discover_tests: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "caserun_discover_tests: ${target} is not a target")
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  if(DEFINED ARG_TEST_PREFIX)
    set(prefix "${ARG_TEST_PREFIX}")
  else()
    set(prefix "$<PATH:GET_STEM,LAST_ONLY,$<TARGET_FILE:${target}>>.")
  endif()

  # Calls are told apart by their prefix; the files of each call are numbered.
  get_property(calls DIRECTORY PROPERTY CASERUN_DISCOVERED)
  set(call "${target} ${prefix}")
  string(MD5 call_key "${call}")
  if(call_key IN_LIST calls)
    message(FATAL_ERROR "caserun_discover_tests: ${target} is discovered twice here with the "
                        "prefix \"${prefix}\": give each call its own TEST_PREFIX")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CASERUN_DISCOVERED "${call_key}")
  list(LENGTH calls number)
  string(MAKE_C_IDENTIFIER "${target}" stem)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/caserun_discovered/${stem}_${number}")
  set(include_file "${base}_include.cmake")
  set(tests_file "${base}_tests.cmake")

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
  _caserun_bracket(text "${ARG_DISCOVERY_TIMEOUT}")
  string(APPEND values "set(CASERUN_DISCOVERY_TIMEOUT ${text})\n")
  _caserun_bracket(text "${tests_file}")
  string(APPEND values "set(CASERUN_TESTS_FILE ${text})\n")
  set(count 0)
  foreach(argument IN LISTS ARG_EXTRA_ARGS)
    _caserun_bracket(text "${argument}")
    string(APPEND values "set(CASERUN_ARG_${count} ${text})\n")
    math(EXPR count "${count} + 1")
  endforeach()
  string(APPEND values "set(CASERUN_ARG_COUNT ${count})\n")

  # The properties as name and value pairs, ours first in ENVIRONMENT_MODIFICATION.
  set(modification "")
  _caserun_narrowing_variables(narrowing)
  foreach(variable IN LISTS narrowing)
    list(APPEND modification "${variable}=unset:")
  endforeach()
  set(names "")
  set(pairs "")
  set(count 0)
  set(name "")
  foreach(word IN LISTS ARG_PROPERTIES)
    if(name STREQUAL "")
      set(name "${word}")
      continue()
    endif()
    if(name STREQUAL "TIMEOUT")
      list(APPEND modification "TEST_TIMEOUT=set:${word}")
    endif()
    if(name STREQUAL "ENVIRONMENT_MODIFICATION")
      set(user_modification "${word}")
    else()
      _caserun_bracket(text "${name}")
      string(APPEND values "set(CASERUN_PROPERTY_${count} ${text})\n")
      _caserun_bracket(text "${word}")
      string(APPEND values "set(CASERUN_VALUE_${count} ${text})\n")
      math(EXPR count "${count} + 1")
    endif()
    set(name "")
  endforeach()
  if(NOT name STREQUAL "")
    message(FATAL_ERROR "caserun_discover_tests: the property ${name} has no value")
  endif()
  if(DEFINED user_modification)
    string(APPEND modification ";${user_modification}")
  endif()
  _caserun_bracket(text "ENVIRONMENT_MODIFICATION")
  string(APPEND values "set(CASERUN_PROPERTY_${count} ${text})\n")
  _caserun_bracket(text "${modification}")
  string(APPEND values "set(CASERUN_VALUE_${count} ${text})\n")
  math(EXPR count "${count} + 1")
  string(APPEND values "set(CASERUN_PROPERTY_COUNT ${count})\n")

  _caserun_bracket(script "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  _caserun_bracket(not_built "${target}_NOT_BUILT")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"${values}if(EXISTS \"\${CASERUN_SUITE}\")
  if(NOT EXISTS \"\${CASERUN_TESTS_FILE}\"
     OR NOT \"\${CASERUN_TESTS_FILE}\" IS_NEWER_THAN \"\${CASERUN_SUITE}\"
     OR NOT \"\${CASERUN_TESTS_FILE}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include(${script})
  endif()
  include(\"\${CASERUN_TESTS_FILE}\")
else()
  add_test(\"\${CASERUN_PREFIX}NOT_BUILT\" ${not_built})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Included by ctest (through the file above): lists the suite's cases and writes the tests file.
if(DEFINED CASERUN_TESTS_FILE)
  block()
    # ctest's environment is the tests' environment too: cleared for the listing only.
    _caserun_narrowing_variables(narrowing)
    list(APPEND narrowing TEST_SHARD_STATUS_FILE TEST_PREMATURE_EXIT_FILE)
    foreach(variable IN LISTS narrowing)
      if(DEFINED ENV{${variable}})
        set(saved_${variable} "$ENV{${variable}}")
        unset(ENV{${variable}})
      endif()
    endforeach()
    execute_process(COMMAND ${CASERUN_EMULATOR} "${CASERUN_SUITE}" --list
                    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                    RESULT_VARIABLE listed TIMEOUT ${CASERUN_DISCOVERY_TIMEOUT})
    foreach(variable IN LISTS narrowing)
      if(DEFINED saved_${variable})
        set(ENV{${variable}} "${saved_${variable}}")
      endif()
    endforeach()
    if(NOT listed EQUAL 0)
      message(FATAL_ERROR "Listing the cases of ${CASERUN_SUITE} failed (${listed}):\n"
                          "${listing}${listing_errors}")
    endif()

    set(command "")
    foreach(word IN LISTS CASERUN_EMULATOR ITEMS "${CASERUN_SUITE}" --exact)
      _caserun_bracket(text "${word}")
      string(APPEND command " ${text}")
    endforeach()
    set(extra_args "")
    if(CASERUN_ARG_COUNT GREATER 0)
      math(EXPR last "${CASERUN_ARG_COUNT} - 1")
      foreach(i RANGE ${last})
        _caserun_bracket(text "${CASERUN_ARG_${i}}")
        string(APPEND extra_args " ${text}")
      endforeach()
    endif()
    set(properties "")
    math(EXPR last "${CASERUN_PROPERTY_COUNT} - 1")
    foreach(i RANGE ${last})
      _caserun_bracket(name "${CASERUN_PROPERTY_${i}}")
      _caserun_bracket(value "${CASERUN_VALUE_${i}}")
      string(APPEND properties " ${name} ${value}")
    endforeach()

    # The listing is one "<name>: test" line per case, then a blank line and the count line.
    string(REPLACE "\r" "" listing "${listing}")
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(.+): test$")
        set(case "${CMAKE_MATCH_1}")
        _caserun_bracket(test_name "${CASERUN_PREFIX}${case}")
        _caserun_bracket(case_text "${case}")
        string(APPEND content "add_test(${test_name}${command} ${case_text}${extra_args})\n"
                              "set_tests_properties(${test_name} PROPERTIES${properties})\n")
      endif()
    endforeach()
    file(WRITE "${CASERUN_TESTS_FILE}" "${content}")
  endblock()
endif()
