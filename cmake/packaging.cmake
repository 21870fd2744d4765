# Installing and packaging. `cmake --install` puts the tool and the suite where the tool lookup
# finds one from the other: `bin/vorn` and `bin/suites/new_alarm_intake` (`.exe` on Windows), and
# the CMake package beside them in `lib/cmake/new_alarm_intake/`: the imported targets
# `new_alarm_intake::suite` and `new_alarm_intake::vorn` and the discovery module, for
# `find_package(new_alarm_intake CONFIG REQUIRED)`. CPack makes one archive of it all: a ZIP for
# Windows, a tar.gz elsewhere.
set_target_properties(${CASERUN_TARGET_PREFIX}new_alarm_intake PROPERTIES EXPORT_NAME suite)
if(CASERUN_BUILD_VORN)
  set_target_properties(${CASERUN_TARGET_PREFIX}vorn PROPERTIES EXPORT_NAME vorn)
  install(TARGETS ${CASERUN_TARGET_PREFIX}vorn EXPORT new_alarm_intake_targets
          RUNTIME DESTINATION bin)
endif()
install(TARGETS ${CASERUN_TARGET_PREFIX}new_alarm_intake EXPORT new_alarm_intake_targets
        RUNTIME DESTINATION bin/suites)
set(caserun_package_dir lib/cmake/new_alarm_intake)
install(EXPORT new_alarm_intake_targets NAMESPACE new_alarm_intake::
        FILE new_alarm_intake-targets.cmake DESTINATION ${caserun_package_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/new_alarm_intake-config.cmake.in
                              ${PROJECT_BINARY_DIR}/cmake-package/new_alarm_intake-config.cmake
                              INSTALL_DESTINATION ${caserun_package_dir} NO_SET_AND_CHECK_MACRO
                              NO_CHECK_REQUIRED_COMPONENTS_MACRO)
# The programs run wherever the user's project can start them (natively or through its
# emulator), whatever the pointer size of that project.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/cmake-package/new_alarm_intake-config-version.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/cmake-package/new_alarm_intake-config.cmake
              ${PROJECT_BINARY_DIR}/cmake-package/new_alarm_intake-config-version.cmake
              ${PROJECT_SOURCE_DIR}/cmake/caserun_discover_tests.cmake
        DESTINATION ${caserun_package_dir})
# What a user who unpacks an archive reads first: how to point the suite at their own `vorn`.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/package_readme.md DESTINATION . RENAME README.md)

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
# The version in the name, so that an unpacked suite says which one it is.
set(CPACK_PACKAGE_FILE_NAME "new_alarm_intake-${PROJECT_VERSION}-${caserun_package_system}")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The install test: installs into a folder of the build and packs an archive from what the build
# made (`cmake/pack_build.cmake`: it builds nothing, as other tests run the build's programs
# meanwhile), then runs the installed and the unpacked suite against the tool beside them,
# against the test double and a settings probe through `CASERUN_BIN_vorn`
# (`cmake/check_install.cmake`).
if(CASERUN_BUILD_TESTS)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(wine_paths ON)
  else()
    set(wine_paths OFF)
  endif()
  caserun_runtime_path(runtime_helpers_dir "${PROJECT_BINARY_DIR}/helpers")
  caserun_runtime_path(runtime_build_dir "${PROJECT_BINARY_DIR}")
  add_test(NAME install.suite_beside_tool
           COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                   "-DRUNTIME_BUILD_DIR=${runtime_build_dir}"
                   "-DRUNTIME_HELPERS_DIR=${runtime_helpers_dir}"
                   "-DEXE_SUFFIX=${CASERUN_EXE_SUFFIX}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   "-DWINE_PATHS=${wine_paths}" -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
  set_tests_properties(install.suite_beside_tool PROPERTIES LABELS install)
  # A run that prints less than the report is shown as printed: here a "suite" that prints
  # nothing and succeeds (`true`, in place of the emulator).
  add_test(NAME install.short_output_shown
           COMMAND ${CMAKE_COMMAND} "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                   "-DWORK_DIR=${PROJECT_BINARY_DIR}/install-test-short"
                   "-DRUNTIME_BUILD_DIR=${runtime_build_dir}"
                   "-DRUNTIME_HELPERS_DIR=${runtime_helpers_dir}"
                   "-DEXE_SUFFIX=${CASERUN_EXE_SUFFIX}" -DEMULATOR=true
                   "-DWINE_PATHS=${wine_paths}" -P ${PROJECT_SOURCE_DIR}/cmake/check_install.cmake)
  set_tests_properties(install.short_output_shown PROPERTIES LABELS install
      PASS_REGULAR_EXPRESSION "the installed suite against the installed vorn: status 0, output:\n\n"
      FAIL_REGULAR_EXPRESSION "out of range")
endif()
