# pack_build(<build> <work> <archives variable>): packs the build's archive into `<work>/package`
# as `cpack --config <build>/CPackConfig.cmake` does, from what the build has already made.
# `cpack` on a build folder first builds its `preinstall` target (all of it): run by a test, that
# would relink the tool while other tests start it. So the build is installed, stripped as the
# package strips it, into `<work>/staging`, which builds nothing, and the package's own settings
# pack that folder instead. Sets `<archives variable>` to the archives made; fails with the
# output of the step that failed.
function(pack_build build work archives_out)
  file(REMOVE_RECURSE "${work}/staging" "${work}/package")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${work}/staging" --strip
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install --strip for the package failed (${status}):\n${output}")
  endif()
  # The package's settings, with the staging folder in place of the build's install step.
  file(WRITE "${work}/staging-config.cmake"
       "include(\"${build}/CPackConfig.cmake\")\n"
       "set(CPACK_INSTALL_CMAKE_PROJECTS \"\")\n"
       "set(CPACK_INSTALLED_DIRECTORIES \"${work}/staging\" .)\n")
  execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${work}/staging-config.cmake"
                          -B "${work}/package"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (${status}):\n${output}")
  endif()
  file(REMOVE_RECURSE "${work}/staging" "${work}/staging-config.cmake")
  file(GLOB archives "${work}/package/new_alarm_intake-*")
  list(FILTER archives INCLUDE REGEX "\\.(zip|tar\\.gz)$")
  set(${archives_out} "${archives}" PARENT_SCOPE)
endfunction()
