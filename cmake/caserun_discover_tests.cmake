# caserun_discover_tests(<target> [TEST_PREFIX <prefix>] [EXTRA_ARGS <args>...]
#                        [PROPERTIES <name> <value>...] [DISCOVERY_TIMEOUT <seconds>])
#
# Registers each case of the suite <target> as a CTest test of its own, named
# "<prefix><case>" (prefix default: "<target>."), that runs the suite with
# `--exact <case>` and any EXTRA_ARGS. The cases are read when ctest starts, from the
# suite's `--list` output, so a rebuilt suite brings its new cases along; the suite runs
# through the target's cross-compiling emulator (Wine for the Windows build) for the listing
# and for every test.
#
# The listing runs with the engine variables that would narrow it (sharding, the engine's
# filter) cleared, so that every case is registered whatever environment ctest has.

set(_caserun_discover_script "${CMAKE_CURRENT_LIST_DIR}/caserun_discover_tests.cmake")

function(caserun_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES" ${ARGN})
  if(NOT DEFINED ARG_TEST_PREFIX)
    set(ARG_TEST_PREFIX "${target}.")
  endif()
  if(NOT ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases")
  set(include_file "${base}_include.cmake")
  set(tests_file "${base}_tests.cmake")
  set(emulator "$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(suite \"$<TARGET_FILE:${target}>\")
if(EXISTS \"\${suite}\")
  if(NOT EXISTS \"${tests_file}\" OR \"\${suite}\" IS_NEWER_THAN \"${tests_file}\")
    set(CASERUN_SUITE \"\${suite}\")
    set(CASERUN_EMULATOR \"${emulator}\")
    set(CASERUN_PREFIX \"${ARG_TEST_PREFIX}\")
    set(CASERUN_EXTRA_ARGS \"${ARG_EXTRA_ARGS}\")
    set(CASERUN_PROPERTIES \"${ARG_PROPERTIES}\")
    set(CASERUN_TIMEOUT \"${ARG_DISCOVERY_TIMEOUT}\")
    set(CASERUN_TESTS_FILE \"${tests_file}\")
    include(\"${_caserun_discover_script}\")
  endif()
  include(\"${tests_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Included by ctest (through the file above): lists the suite's cases and writes the tests file.
if(DEFINED CASERUN_TESTS_FILE)
  block()
    # ctest's environment is the tests' environment too: cleared for the listing only.
    set(narrowing TEST_TOTAL_SHARDS TEST_SHARD_INDEX CASERUN_TOTAL_SHARDS CASERUN_SHARD_INDEX
                  TESTBRIDGE_TEST_ONLY TEST_SHARD_STATUS_FILE TEST_PREMATURE_EXIT_FILE)
    foreach(variable IN LISTS narrowing)
      if(DEFINED ENV{${variable}})
        set(saved_${variable} "$ENV{${variable}}")
        unset(ENV{${variable}})
      endif()
    endforeach()
    execute_process(COMMAND ${CASERUN_EMULATOR} "${CASERUN_SUITE}" --list
                    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
                    RESULT_VARIABLE listed TIMEOUT ${CASERUN_TIMEOUT})
    foreach(variable IN LISTS narrowing)
      if(DEFINED saved_${variable})
        set(ENV{${variable}} "${saved_${variable}}")
      endif()
    endforeach()
    if(NOT listed EQUAL 0)
      message(FATAL_ERROR "Listing the cases of ${CASERUN_SUITE} failed (${listed}):\n"
                          "${listing}${listing_errors}")
    endif()
    # The listing is one "<name>: test" line per case, then a blank line and the count line.
    string(REPLACE "\r" "" listing "${listing}")
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(content "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(.+): test$")
        set(name "${CMAKE_MATCH_1}")
        set(command "")
        foreach(word IN LISTS CASERUN_EMULATOR ITEMS "${CASERUN_SUITE}" --exact "${name}"
                     LISTS CASERUN_EXTRA_ARGS)
          string(REPLACE "\\" "\\\\" word "${word}")
          string(REPLACE "\"" "\\\"" word "${word}")
          string(APPEND command " \"${word}\"")
        endforeach()
        string(APPEND content "add_test(\"${CASERUN_PREFIX}${name}\"${command})\n")
        if(CASERUN_PROPERTIES)
          set(properties "")
          foreach(word IN LISTS CASERUN_PROPERTIES)
            string(APPEND properties " \"${word}\"")
          endforeach()
          string(APPEND content
                 "set_tests_properties(\"${CASERUN_PREFIX}${name}\" PROPERTIES${properties})\n")
        endif()
      endif()
    endforeach()
    file(WRITE "${CASERUN_TESTS_FILE}" "${content}")
  endblock()
endif()
