# The libraries a shipped Windows program imports: run with -DOBJDUMP=<objdump of the target>
# -DPROGRAMS=<executables, separated by |>. Fails when one of them imports SHELL32, USER32 or
# GDI32: loading them (and the dozen libraries under them, user32 contacting the desktop) costs
# every start of the program tens of milliseconds under Wine. A program whose import table shows
# no KERNEL32 fails too, so that an unreadable table cannot pass.

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
set(refused shell32.dll user32.dll gdi32.dll)
set(problems "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${program} failed (${status}): ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
  set(imported "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND imported "${name}")
  endforeach()
  if(NOT "kernel32.dll" IN_LIST imported)
    string(APPEND problems "${program}: no KERNEL32.dll among its imports (${imported})\n")
  endif()
  foreach(name IN LISTS refused)
    if(name IN_LIST imported)
      string(APPEND problems "${program} imports ${name}\n")
    endif()
  endforeach()
  message(STATUS "${program}: ${imported}")
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
