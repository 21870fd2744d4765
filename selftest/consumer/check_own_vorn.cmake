# The consumer tests of a vorn developer's own project (registered in selftest/CMakeLists.txt):
#   cmake -DWAY=<own_vorn|multi_config> -DSOURCE_DIR=<our sources> -DBUILD_DIR=<our build>
#         -DGENERATOR=<generator> -P check_own_vorn.cmake
# The project in `own_vorn/` has targets `vorn` and `vorn_core` of its own and runs the suite
# against its `vorn` with the README's `ENVIRONMENT "CASERUN_BIN_vorn=$<TARGET_FILE:vorn>"`.
# own_vorn: our sources through FetchContent with the reference tool asked for
#   (CASERUN_BUILD_VORN=ON): every target of ours has a name of ours, the programs keep their
#   places, and the cases pass against their tool and against ours.
# multi_config: Ninja Multi-Config, with our sources as a subproject (no reference tool: the
#   cases can pass only against theirs) and with the installed package; each configuration is
#   built, and `ctest -C Debug` and `ctest -C Release` run that configuration's suite against
#   that configuration's tool. Skipped, and says so, where ninja is not installed.

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/consumer_checks.cmake")
set(work "${BUILD_DIR}/consumer-${WAY}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/tmp")
set(ENV{TMPDIR} "${work}/tmp")
set(cases message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted)

# expect_tests(<build dir> <config or ""> <suite> <prefixes...>): the registered tests are the
# cases under each prefix, each runs <suite>, and those of `mine.` point the suite at the
# project's own `vorn` of that configuration; then all of them pass.
function(expect_tests build config suite)
  set(ctest_args "")
  set(tool "${build}/vorn")
  if(config)
    set(ctest_args -C ${config})
    set(tool "${build}/${config}/vorn")
  endif()
  registered_tests(json "${build}" ${ctest_args})
  registered_names(names "${json}")
  set(expected "")
  foreach(prefix IN LISTS ARGN)
    foreach(case IN LISTS cases)
      list(APPEND expected "${prefix}${case}")
    endforeach()
  endforeach()
  list(SORT expected)
  check("registered (${config}):\n${names}\nexpected:\n${expected}" names STREQUAL expected)
  string(JSON count LENGTH "${json}" tests)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name GET "${json}" tests ${index} name)
    string(JSON runs GET "${json}" tests ${index} command 0)
    check("${name} (${config}) runs ${runs}, not ${suite}" runs STREQUAL suite)
    if(name MATCHES "^mine\\.")
      string(JSON environment GET "${json}" tests ${index} properties)
      check("${name} (${config}) does not point the suite at ${tool}:\n${environment}"
            environment MATCHES "\"CASERUN_BIN_vorn=${tool}\"")
    endif()
  endforeach()
  run_tests("${build}" "" ${ctest_args})
endfunction()

# expect_our_names(<build dir>): every target of the subproject has our prefix.
function(expect_our_names build)
  file(STRINGS "${build}/subproject_targets.txt" targets)
  check("the subproject defines no targets" targets)
  foreach(target IN LISTS targets)
    check("the subproject defines the target ${target}, a name a user may have"
          target MATCHES "^new_alarm_intake__")
  endforeach()
endfunction()

if(WAY STREQUAL "own_vorn")
  run("configuring the consumer" "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/own_vorn"
      -B "${work}/build" -G "${GENERATOR}" "-DSUITE_SOURCE=${SOURCE_DIR}" -DSUITE_FROM=fetchcontent
      -DCASERUN_BUILD_VORN=ON)
  run("building the consumer" "${CMAKE_COMMAND}" --build "${work}/build" -j 4)
  expect_our_names("${work}/build")
  set(ours "${work}/build/_deps/new_alarm_intake-build")
  check("the reference tool is not at ${ours}/vorn" EXISTS "${ours}/vorn")
  expect_tests("${work}/build" "" "${ours}/suites/new_alarm_intake" mine. reference.)
else()
  find_program(ninja NAMES ninja ninja-build)
  if(NOT ninja)
    message("ninja is not installed (Debian package ninja-build): the test with Ninja Multi-Config "
            "is skipped")
    return()
  endif()
  run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${work}/prefix")
  foreach(from subproject package)
    set(build "${work}/${from}")
    run("configuring the consumer (${from})" "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/own_vorn"
        -B "${build}" -G "Ninja Multi-Config" "-DCMAKE_MAKE_PROGRAM=${ninja}"
        "-DSUITE_SOURCE=${SOURCE_DIR}"
        -DSUITE_FROM=${from} "-DCMAKE_PREFIX_PATH=${work}/prefix")
    # Without a configuration ctest has no suite to list, and says so.
    run("ctest without -C" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -N)
    check("registered without -C:\n${output}"
          output MATCHES "\n  Test +#1: new_alarm_intake::suite_NOT_AVAILABLE\n\nTotal Tests: 1\n")
    foreach(config Debug Release)
      run("building the consumer (${from}, ${config})" "${CMAKE_COMMAND}" --build "${build}"
          --config ${config} -j 4)
      if(from STREQUAL "subproject")
        expect_our_names("${build}")
        file(GLOB reference "${build}/new_alarm_intake/*/vorn")
        check("the subproject built its reference tool: ${reference}" NOT reference)
        set(suite "${build}/new_alarm_intake/${config}/suites/new_alarm_intake")
      else()
        set(suite "${work}/prefix/bin/suites/new_alarm_intake")
      endif()
      expect_tests("${build}" ${config} "${suite}" mine.)
    endforeach()
  endforeach()
endif()

file(GLOB left "${work}/tmp/*" "${work}/tmp/.*")
check("left in TMPDIR: ${left}" NOT left)
if(NOT KEEP)
  file(REMOVE_RECURSE "${work}")
endif()
