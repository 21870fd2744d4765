# caserun_test_table(<target> CASES <file> KIND <kind> [SOURCE_PATH <path>])
# Generates the table of the cases file and adds it, with the cases compiled inside it, to the
# target; the generated unit defines `generated_test_table`. CASES is relative to the source root,
# or an absolute path for a cases file generated into the build tree, which then names itself in
# the descriptors by SOURCE_PATH.
function(caserun_test_table target)
  cmake_parse_arguments(ARG "" "CASES;KIND;SOURCE_PATH" "" ${ARGN})
  get_filename_component(stem "${ARG_CASES}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${stem}_table.cpp")
  if(IS_ABSOLUTE "${ARG_CASES}")
    set(input "${ARG_CASES}")
  else()
    set(input "${PROJECT_SOURCE_DIR}/${ARG_CASES}")
  endif()
  if(NOT DEFINED ARG_SOURCE_PATH)
    set(ARG_SOURCE_PATH "${ARG_CASES}")
  endif()
  if(PLATFORM STREQUAL "win32")
    string(REPLACE "/" "\\\\" source_path "${ARG_SOURCE_PATH}")
  else()
    set(source_path "${ARG_SOURCE_PATH}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
            "-DSOURCE_PATH=${source_path}" -DINCLUDE=${ARG_CASES} -DKIND=${ARG_KIND}
            -P ${PROJECT_SOURCE_DIR}/cmake/generate_test_table.cmake
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/generate_test_table.cmake"
    COMMENT "Generating the test table of ${ARG_SOURCE_PATH}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
