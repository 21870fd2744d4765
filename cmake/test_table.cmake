# caserun_test_table(<target> CASES <file relative to the source root> KIND <kind>)
# Generates the table of the cases file and adds it, with the cases compiled inside it, to the
# target; the generated unit defines `generated_test_table`.
function(caserun_test_table target)
  cmake_parse_arguments(ARG "" "CASES;KIND" "" ${ARGN})
  get_filename_component(stem "${ARG_CASES}" NAME_WE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${stem}_table.cpp")
  if(PLATFORM STREQUAL "win32")
    string(REPLACE "/" "\\\\" source_path "${ARG_CASES}")
  else()
    set(source_path "${ARG_CASES}")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${ARG_CASES} -DOUTPUT=${output}
            "-DSOURCE_PATH=${source_path}" -DINCLUDE=${ARG_CASES} -DKIND=${ARG_KIND}
            -P ${CMAKE_SOURCE_DIR}/cmake/generate_test_table.cmake
    DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_CASES}" "${CMAKE_SOURCE_DIR}/cmake/generate_test_table.cmake"
    COMMENT "Generating the test table of ${ARG_CASES}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
