# Installing and packaging. `cmake --install` puts the tool and the suite where the tool lookup
# finds one from the other: `bin/vorn` and `bin/suites/new_alarm_intake` (`.exe` on Windows).
# CPack makes one archive of them: a ZIP for Windows, a tar.gz elsewhere.
install(TARGETS vorn RUNTIME DESTINATION bin)
install(TARGETS new_alarm_intake RUNTIME DESTINATION bin/suites)

if(WIN32)
  set(caserun_package_system windows-x86_64)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" caserun_package_system)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME new_alarm_intake)
set(CPACK_PACKAGE_VENDOR new_alarm_intake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Checks how vorn takes in the reminder body of a new alarm")
set(CPACK_PACKAGE_FILE_NAME "new_alarm_intake-${caserun_package_system}")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The install test: installs into a folder of the build and packs an archive, then runs the
# installed and the unpacked suite against the tool beside them, against the test double and a
# settings probe through `CASERUN_BIN_vorn` (`cmake/check_install.cmake`).
if(CASERUN_BUILD_TESTS)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(wine_paths ON)
  else()
    set(wine_paths OFF)
  endif()
  caserun_runtime_path(runtime_helpers_dir "${CMAKE_BINARY_DIR}/helpers")
  caserun_runtime_path(runtime_build_dir "${CMAKE_BINARY_DIR}")
  add_test(NAME install.suite_beside_tool
           COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${CMAKE_BINARY_DIR}"
                   "-DRUNTIME_BUILD_DIR=${runtime_build_dir}"
                   "-DRUNTIME_HELPERS_DIR=${runtime_helpers_dir}"
                   "-DEXE_SUFFIX=${CASERUN_EXE_SUFFIX}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   "-DWINE_PATHS=${wine_paths}" -P ${CMAKE_SOURCE_DIR}/cmake/check_install.cmake)
  set_tests_properties(install.suite_beside_tool PROPERTIES LABELS install)
endif()
