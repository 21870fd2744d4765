# The install test (registered in `cmake/packaging.cmake`):
#   cmake -DBUILD_DIR=<build> -DRUNTIME_BUILD_DIR=<build as the programs see it>
#         -DRUNTIME_HELPERS_DIR=<build>/helpers as the programs see it -DEXE_SUFFIX=<.exe or "">
#         -DEMULATOR=<program that starts the build's programs, or ""> -DWINE_PATHS=<ON|OFF>
#         [-DWORK_DIR=<folder of its own, <build>/install-test by default>] -P check_install.cmake
# Installs the build into a folder of its own and packs its archive from what the build made
# (it builds nothing: other tests run the build's programs meanwhile), then runs the installed
# and the unpacked suite: against the tool beside it, against the build's tool, the test double
# and a settings probe named by `CASERUN_BIN_vorn`. Each check names what it found when it fails,
# with all that the suite printed.

include("${CMAKE_CURRENT_LIST_DIR}/pack_build.cmake")

if(DEFINED WORK_DIR)
  set(work "${WORK_DIR}")
else()
  set(work "${BUILD_DIR}/install-test")
endif()
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(prefix "${work}/prefix")

# Nothing of the outer environment that changes what the suite runs or prints.
foreach(variable CASERUN_BIN_vorn CASERUN_TARGET_X86_64_W64_MINGW32_WRAPPER
                 CASERUN_TARGET_X86_64_LINUX_GNU_WRAPPER CASERUN_UNSTABLE CASERUN_NO_CAPTURE
                 CASERUN_SHUFFLE CASERUN_SHUFFLE_SEED CASERUN_TEST_THREADS)
  unset(ENV{${variable}})
endforeach()

# A path of this machine as the programs see it: under Wine, on drive Z: with backslashes.
function(runtime_path out path)
  if(WINE_PATHS)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(check condition_text)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${condition_text}")
  endif()
endfunction()

# run_suite(<suite> <arguments...>): runs a suite program; sets `status` and `output` (standard
# output and error) in the caller.
# Under Wine the emulator starts the suite once more after Wine's own start failure, and the
# suite its tools after theirs (error 1359): nothing else is run again. The emulator's line that
# says so is not the suite's output.
function(run_suite suite)
  execute_process(COMMAND ${EMULATOR} "${suite}" ${ARGN}
                  RESULT_VARIABLE run_status OUTPUT_VARIABLE run_output ERROR_VARIABLE run_output)
  string(REGEX REPLACE "(^|\n)wine-run\\.sh: Wine did not start [^\n]*; starting it once more\n"
                       "\\1" run_output "${run_output}")
  set(status "${run_status}" PARENT_SCOPE)
  set(output "${run_output}" PARENT_SCOPE)
endfunction()

# The whole report of a run of all three cases, one thread, all passed; the duration is free.
string(CONCAT all_passed_report
    "\nrunning 3 tests\n"
    "test message_file_body_accepted ... ok\n"
    "test positional_mangled_body_rejected ... ok\n"
    "test stdin_body_accepted ... ok\n\n"
    "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in ")
# The whole report of a run of one case, passed.
function(one_passed_report out name)
  set(${out}
      "\nrunning 1 test\ntest ${name} ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 2 filtered out; finished in "
      PARENT_SCOPE)
endfunction()

# expect_report(<what> <expected report up to its duration>): the last run's status is 0 and
# its output is exactly that report with a duration `<seconds>.<hundredths>s` and a blank line.
# Whatever the run printed, shorter than the report or not, is shown when it is not the report.
function(expect_report what expected)
  string(LENGTH "${expected}" length)
  string(LENGTH "${output}" output_length)
  set(head "")
  set(tail "")
  if(output_length GREATER_EQUAL length)
    string(SUBSTRING "${output}" 0 ${length} head)
    string(SUBSTRING "${output}" ${length} -1 tail)
  endif()
  if(NOT status EQUAL 0 OR NOT head STREQUAL expected OR NOT tail MATCHES "^[0-9]+\\.[0-9][0-9]s\n\n$")
    message(FATAL_ERROR "${what}: status ${status}, output:\n${output}")
  endif()
endfunction()

function(file_bytes out path)
  if(EXISTS "${path}")
    file(READ "${path}" content)
  else()
    set(content "<no file ${path}>")
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

# The settings file a scratch home holds when the cases name `tool` (as the programs see it).
function(settings_text out tool)
  string(REPLACE "\\" "/" tool "${tool}")
  set(${out} "{\"env\":{\"VORN\":\"${tool}\",\"LIVE\":\"${tool} live\"},\"hooks\":{}}" PARENT_SCOPE)
endfunction()

# The files of an installed or unpacked tree below `top`, the per-configuration part of the
# package's imported targets (its name holds the build type) as `<config>`.
function(tree_files out root)
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
  list(TRANSFORM files REPLACE "new_alarm_intake-targets-[a-z]+\\.cmake$"
                               "new_alarm_intake-targets-<config>.cmake")
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# What every installed tree holds: the tool, the suite in `suites/` one level below it, and the
# CMake package.
function(expected_tree out top)
  set(files "")
  foreach(file README.md bin/suites/new_alarm_intake${EXE_SUFFIX} bin/vorn${EXE_SUFFIX}
               lib/cmake/new_alarm_intake/caserun_discover_tests.cmake
               lib/cmake/new_alarm_intake/new_alarm_intake-config-version.cmake
               lib/cmake/new_alarm_intake/new_alarm_intake-config.cmake
               lib/cmake/new_alarm_intake/new_alarm_intake-targets-<config>.cmake
               lib/cmake/new_alarm_intake/new_alarm_intake-targets.cmake)
    list(APPEND files "${top}${file}")
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("cmake --install failed (${status}):\n${output}" status EQUAL 0)
tree_files(installed "${prefix}")
expected_tree(expected_files "")
check("installed files: ${installed}, expected ${expected_files}" installed STREQUAL expected_files)
# Its README says first how to point the suite at your own `vorn`.
file(STRINGS "${prefix}/README.md" readme_head LIMIT_COUNT 3)
check("README.md does not begin with how to name your own vorn:\n${readme_head}"
      readme_head MATCHES "Testing your own `vorn`: name it in `CASERUN_BIN_vorn`")
set(installed_suite "${prefix}/bin/suites/new_alarm_intake${EXE_SUFFIX}")
file(REAL_PATH "${prefix}/bin/vorn${EXE_SUFFIX}" installed_tool)
runtime_path(runtime_installed_tool "${installed_tool}")
runtime_path(runtime_work "${work}")
set(build_tool "${RUNTIME_BUILD_DIR}/vorn${EXE_SUFFIX}")
if(WINE_PATHS)
  set(build_tool "${RUNTIME_BUILD_DIR}\\vorn${EXE_SUFFIX}")
endif()

# The installed suite finds the installed tool by itself.
run_suite("${installed_suite}" --test-threads 1)
expect_report("the installed suite against the installed vorn" "${all_passed_report}")

# Its settings file names the installed tool; the build's suite still names the build's tool.
set(ENV{CASERUN_BIN_vorn} "${RUNTIME_HELPERS_DIR}/settings_probe${EXE_SUFFIX}")
set(ENV{PROBE_SETTINGS_COPY} "${runtime_work}/settings.json")
one_passed_report(probe_report stdin_body_accepted)
run_suite("${installed_suite}" --exact stdin_body_accepted)
expect_report("the installed suite against the settings probe" "${probe_report}")
file_bytes(settings "${work}/settings.json")
settings_text(expected "${runtime_installed_tool}")
check("the installed suite's settings file is\n${settings}\nexpected\n${expected}"
      settings STREQUAL expected)
file(REMOVE "${work}/settings.json")
run_suite("${BUILD_DIR}/suites/new_alarm_intake${EXE_SUFFIX}" --exact stdin_body_accepted)
expect_report("the build's suite against the settings probe" "${probe_report}")
file_bytes(settings "${work}/settings.json")
settings_text(expected "${build_tool}")
check("the build's suite's settings file is\n${settings}\nexpected\n${expected}"
      settings STREQUAL expected)
unset(ENV{PROBE_SETTINGS_COPY})

# Through `CASERUN_BIN_vorn` the installed suite starts another tool and judges it: the test
# double, told to schedule, to refuse, and to say nothing.
set(ENV{CASERUN_BIN_vorn} "${RUNTIME_HELPERS_DIR}/tool_double${EXE_SUFFIX}")
set(ENV{DOUBLE_RECORD} "${runtime_work}/double.record")
set(ENV{DOUBLE_READ_STDIN} 1)
string(HEX "NEW-ALARM-SCHEDULED\n" scheduled_hex)
set(ENV{DOUBLE_STDERR_HEX} "${scheduled_hex}")
run_suite("${installed_suite}" --exact stdin_body_accepted)
expect_report("the installed suite against the double that schedules" "${probe_report}")
file_bytes(record "${work}/double.record")
foreach(fact "new-alarm" "test-id" "+1h")
  string(HEX "${fact}" fact_hex)
  check("the double's record lacks the argument ${fact}:\n${record}" record MATCHES "\narg ${fact_hex}\n")
endforeach()
string(HEX "stdin reminder body" body_hex)
check("the double's record lacks the body on standard input:\n${record}"
      record MATCHES "\nstdin ${body_hex}\n")
string(HEX "HOME=" home_hex)
check("the double's record lacks HOME:\n${record}" record MATCHES "\nenv ${home_hex}[0-9a-f]")
unset(ENV{DOUBLE_RECORD})
unset(ENV{DOUBLE_READ_STDIN})

string(HEX "NEW-ALARM-INVALID\n" invalid_hex)
set(ENV{DOUBLE_STDERR_HEX} "${invalid_hex}")
set(ENV{DOUBLE_EXIT_CODE} 1)
one_passed_report(rejected_report positional_mangled_body_rejected)
run_suite("${installed_suite}" --exact positional_mangled_body_rejected)
expect_report("the installed suite against the double that refuses" "${rejected_report}")

unset(ENV{DOUBLE_STDERR_HEX})
unset(ENV{DOUBLE_EXIT_CODE})
run_suite("${installed_suite}" --exact stdin_body_accepted)
check("the installed suite passed a silent double: status ${status}, output:\n${output}"
      status EQUAL 101 AND output MATCHES "\ntest stdin_body_accepted \\.\\.\\. FAILED\n"
      AND output MATCHES "expected scheduled status. stderr=\n")
unset(ENV{CASERUN_BIN_vorn})

# The archive holds the same files under one folder, and what it unpacks runs as installed:
# against its own tool, and against another tool named by `CASERUN_BIN_vorn`.
pack_build("${BUILD_DIR}" "${work}" archive)
list(LENGTH archive archives)
check("cpack made ${archives} archives: ${archive}" archives EQUAL 1)
if(WINE_PATHS OR EXE_SUFFIX STREQUAL ".exe")
  check("the Windows archive is not a ZIP: ${archive}" archive MATCHES "-windows-x86_64\\.zip$")
else()
  check("the archive is not a tar.gz: ${archive}" archive MATCHES "\\.tar\\.gz$")
endif()
get_filename_component(archive_name "${archive}" NAME)
string(REGEX REPLACE "\\.(zip|tar\\.gz)$" "" top "${archive_name}")
file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${work}/unpacked")
tree_files(unpacked "${work}/unpacked")
expected_tree(expected_files "${top}/")
check("the archive holds ${unpacked}, expected ${expected_files}" unpacked STREQUAL expected_files)
set(unpacked_suite "${work}/unpacked/${top}/bin/suites/new_alarm_intake${EXE_SUFFIX}")
run_suite("${unpacked_suite}" --test-threads 1)
expect_report("the unpacked suite against the unpacked vorn" "${all_passed_report}")
set(ENV{CASERUN_BIN_vorn} "${build_tool}")
run_suite("${unpacked_suite}" --test-threads 1)
expect_report("the unpacked suite against the build's vorn" "${all_passed_report}")

file(REMOVE_RECURSE "${work}")
