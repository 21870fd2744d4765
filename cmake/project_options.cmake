# Flags for every target of ours go through this one function, never through CMAKE_CXX_FLAGS.
function(caserun_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Werror=return-type)
    # GCC 12 at -O3 reports overlapping copies and uninitialised members inside libstdc++'s own
    # string concatenation and copies (a known fault of that compiler, fixed in GCC 13); the
    # builds at -O2 keep both warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict
                                               -Wno-maybe-uninitialized>)
    endif()
  endif()
  # Source locations in abort reports name files relative to the project root.
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
  if(CASERUN_SANITIZER STREQUAL "address")
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(CASERUN_SANITIZER STREQUAL "thread")
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    # One self-contained executable: no runtime DLLs to find under Wine or on a user's machine.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
endfunction()

# The Windows form of a path of the build machine, as programs under Wine see it.
function(caserun_runtime_path out path)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    string(REPLACE "/" "\\" converted "${path}")
    set(${out} "Z:${converted}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# The programs we ship (the suite and vorn) carry the C++ run-time inside: they start faster
# (no symbol look-up in a shared libstdc++ at every start) and run on machines whose libstdc++ is
# older than the build machine's. Not in sanitizer builds, whose run-times must stay shared, and
# not for the test programs, which share GoogleTest's shared libstdc++.
function(caserun_shipped_program target)
  if(NOT WIN32 AND CASERUN_SANITIZER STREQUAL "")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
