# The consumer test of an upgrade (registered in selftest/CMakeLists.txt):
#   cmake -DBUILD_DIR=<our build> -DGENERATOR=<generator> -DEARLIER_SUITE=<the earlier release's
#         suite> -DEXE_SUFFIX=<.exe or ""> -P check_upgrade.cmake
# A vorn developer unpacks an earlier release (here our archive with the earlier suite, where
# `stdin_body_accepted` was `stdin_body_read`), registers its cases in the project of `upgrade/`
# and runs them; then unpacks the new archive over it, which keeps the files' times (older than
# the list of cases), and runs ctest again. The list follows the suite: the new case runs, the
# removed one is gone. The call whose arguments leave a case out fails that case's test, and
# says why. Last, a CMake older than the package needs is told so by name.

cmake_minimum_required(VERSION 3.25)

set(work "${BUILD_DIR}/consumer-upgrade")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/tmp")

include("${CMAKE_CURRENT_LIST_DIR}/consumer_checks.cmake")
set(ENV{TMPDIR} "${work}/tmp")

# Packed from what our build made: `cpack` on our build folder would build it again.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/pack_build.cmake")
pack_build("${BUILD_DIR}" "${work}" archive)
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/unpacked")
file(GLOB top "${work}/unpacked/new_alarm_intake-*")
set(suite "${top}/bin/suites/new_alarm_intake${EXE_SUFFIX}")

# The earlier release, unpacked and in use.
file(COPY_FILE "${EARLIER_SUITE}" "${suite}")
file(TOUCH "${suite}")
run("configuring the consumer" "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/upgrade"
    -B "${work}/build" -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${top}")
set(earlier_names "")
foreach(prefix new_alarm_intake. skipping.)
  foreach(case message_file_body_accepted positional_mangled_body_rejected stdin_body_read)
    list(APPEND earlier_names "${prefix}${case}")
  endforeach()
endforeach()
registered_tests(json "${work}/build")
registered_names(names "${json}")
check("registered from the earlier release:\n${names}\nexpected:\n${earlier_names}"
      names STREQUAL earlier_names)
run_tests("${work}/build" "")

# The new release unpacked over it: the suite keeps its time in the archive, which is older than
# the list of cases made a moment ago.
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/unpacked")
file(GLOB tests_files "${work}/build/caserun_discovered/*_tests.cmake")
foreach(tests_file IN LISTS tests_files)
  check("the unpacked suite is newer than ${tests_file}: the upgrade is not what users meet"
        "${tests_file}" IS_NEWER_THAN "${suite}")
endforeach()
set(new_names "")
foreach(prefix new_alarm_intake. skipping.)
  foreach(case message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted)
    list(APPEND new_names "${prefix}${case}")
  endforeach()
endforeach()
registered_tests(json "${work}/build")
registered_names(names "${json}")
check("registered after the upgrade:\n${names}\nexpected:\n${new_names}" names STREQUAL new_names)
run_tests("${work}/build" "skipping.stdin_body_accepted")
set(failed_run "${output}")
run("ctest -V of the new case" "${CMAKE_CTEST_COMMAND}" --test-dir "${work}/build" -V
    -R "^new_alarm_intake\\.stdin_body_accepted$")
check("the new case did not run:\n${output}"
      output MATCHES "\n[0-9]+: test stdin_body_accepted \\.\\.\\. ok\n")
set(output "${failed_run}")
set(left_out "no case ran: stdin_body_accepted is not in the suite or the arguments leave it out")
check("the test that ran no case does not say why:\n${output}"
      output MATCHES "skipping\\.stdin_body_accepted [^\n]*Failed +Error regular expression found in output\\. Regex=\\[\\(${left_out}\\. \\)\\?test result:")

file(GLOB left "${work}/tmp/*" "${work}/tmp/.*")
check("left in TMPDIR: ${left}" NOT left)

# A CMake older than the package needs: the package says which version it needs.
file(WRITE "${work}/old_cmake/CMakeLists.txt"
     "cmake_minimum_required(VERSION 3.16)\nproject(old_checks LANGUAGES NONE)\n"
     "# What CMake 3.22 would report of itself.\nset(CMAKE_VERSION 3.22.1)\n"
     "find_package(new_alarm_intake CONFIG REQUIRED)\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${work}/old_cmake" -B "${work}/old_cmake/build"
                        -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${top}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("the package did not stop an older CMake:\n${output}" NOT status EQUAL 0)
check("the package does not name the CMake it needs:\n${output}"
      output MATCHES "The package new_alarm_intake needs CMake 3\\.25 or later\\;[ \n]+this[ \n]+is[ \n]+CMake[ \n]+3\\.22\\.1")

if(NOT KEEP)
  file(REMOVE_RECURSE "${work}")
endif()
