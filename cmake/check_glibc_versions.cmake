# The glibc a shipped Linux program needs: run with -DOBJDUMP=<objdump> -DBOUND=<version>
# -DPROGRAMS=<executables, separated by |> -DREADABLE=<a dynamically linked program>.
# Reads the versions of the dynamic symbols each program needs (`objdump -T`) and fails when one
# of them is a GLIBC_ version above BOUND, naming the symbols. A program linked statically needs
# none. So that an unreadable table cannot pass, the dynamically linked READABLE must show at
# least one GLIBC_ version.

cmake_minimum_required(VERSION 3.25)

# Sets `versions` in the caller: "<version> <symbol>" for each glibc symbol `program` needs.
function(glibc_symbols program)
  execute_process(COMMAND ${OBJDUMP} -T ${program} OUTPUT_VARIABLE table
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -T ${program} failed (${status}): ${errors}")
  endif()
  # A line of the table: address, flags, section, size, then the version and the name.
  string(REGEX MATCHALL "[(]?GLIBC_[0-9.]+[)]? +[^ \r\n]+" found "${table}")
  set(result "")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "^[(]?GLIBC_([0-9.]+)[)]? +(.+)$" "\\1 \\2" entry "${entry}")
    list(APPEND result "${entry}")
  endforeach()
  set(versions "${result}" PARENT_SCOPE)
endfunction()

glibc_symbols("${READABLE}")
if(NOT versions)
  message(FATAL_ERROR "${READABLE} is linked dynamically, but `${OBJDUMP} -T` showed no GLIBC_ "
                      "version: the table was not read")
endif()

string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(problems "")
foreach(program IN LISTS PROGRAMS)
  glibc_symbols("${program}")
  set(newest "none")
  foreach(entry IN LISTS versions)
    string(REGEX REPLACE " .*" "" version "${entry}")
    string(REGEX REPLACE "^[^ ]+ " "" symbol "${entry}")
    if(version VERSION_GREATER BOUND)
      string(APPEND problems "${program} needs ${symbol} from GLIBC_${version}\n")
    endif()
    if(newest STREQUAL "none" OR version VERSION_GREATER newest)
      set(newest "${version}")
    endif()
  endforeach()
  message(STATUS "${program}: newest glibc version needed: ${newest}")
endforeach()
if(problems)
  message(FATAL_ERROR "above GLIBC_${BOUND}:\n${problems}")
endif()
