# Flags for every target of ours go through this one function, never through CMAKE_CXX_FLAGS.
function(caserun_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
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
  # Source locations in abort reports name files relative to the project root.
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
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

# The programs we ship (the suite and vorn) are linked -static-pie on Linux: no dynamic loader
# and no shared library to map at any start (a third of a trivial run's start-up went there), and
# no glibc symbol version to meet, so the archive runs on any x86-64 Linux, old runners included
# (the test `programs.glibc_versions` holds this). Position independent, so address-space
# randomisation stays (the compiler makes position-independent code by default). The sanitizer builds keep their shared run-times, and the test programs
# share GoogleTest's shared libstdc++.
# On Windows their sections lie in the file on 4 KiB pages, as in memory: Wine maps such an image
# straight from the file, where it reads one laid out on 512 bytes whole at every start (2 ms of
# the suite's 100 under Wine, for its 2 MiB image); Windows maps either.
function(caserun_shipped_program target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CASERUN_SANITIZER STREQUAL "")
    target_link_options(${target} PRIVATE -static-pie)
  elseif(WIN32)
    target_link_options(${target} PRIVATE -Wl,--file-alignment,0x1000)
  endif()
endfunction()

# caserun_wrapper_variable(<target>): compiles <target> with CASERUN_WRAPPER_VARIABLE, the name
# of the variable that holds the wrapper command: the compiler's target triple, upper-cased with
# `_` for `-` and `.`, in CASERUN_TARGET_<triple>_WRAPPER.
function(caserun_wrapper_variable target)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(TOUPPER "${triple}" triple)
  string(REGEX REPLACE "[-.]" "_" triple "${triple}")
  target_compile_definitions(${target} PRIVATE
                             "CASERUN_WRAPPER_VARIABLE=\"CASERUN_TARGET_${triple}_WRAPPER\"")
endfunction()
