# The Wine wrapper's test (registered in selftest/CMakeLists.txt):
#   cmake -DWRAPPER=<cmake/wine-run.sh> -DWORK_DIR=<folder of its own> -P check_wine_run.cmake
# Runs the wrapper with a stand-in `wine` first on PATH, which records each call and then does
# what the case says for that call: Wine's own start failure is started once more, saying so;
# nothing else is; Wine's channel kept on for it is kept out of what the program printed.

cmake_minimum_required(VERSION 3.25)

set(work "${WORK_DIR}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/bin")

# The stand-in: call <n> runs the shell text of FAKE_STEP_<n>.
file(WRITE "${work}/bin/wine" [=[#!/bin/sh
calls=$(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0)
calls=$((calls + 1))
echo "$calls" >"$FAKE_DIR/calls"
{
    printf 'call %s WINEDEBUG=%s' "$calls" "$WINEDEBUG"
    for argument; do printf ' [%s]' "$argument"; done
    printf '\n'
} >>"$FAKE_DIR/record"
eval "step=\$FAKE_STEP_$calls"
eval "$step"
]=])
file(CHMOD "${work}/bin/wine" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(failure_line "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018")
set(fail "printf '${failure_line}\\n' >&2; exit 1")
set(runs "printf 'out\\n'; cat; printf 'err\\n' >&2; exit 0")
set(retry_note "wine-run.sh: Wine did not start prog.exe (${failure_line}); starting it once more\n")

# check_case(<name> <step 1> <step 2> <stdout> <stderr> <status> <calls>): the wrapper run as
# `wine-run.sh prog.exe "a b" ""` with "in\n" on standard input.
function(check_case name step1 step2 expected_out expected_err expected_status expected_calls)
  file(REMOVE "${work}/calls" "${work}/record")
  file(WRITE "${work}/stdin" "in\n")
  set(ENV{FAKE_DIR} "${work}")
  set(ENV{FAKE_STEP_1} "${step1}")
  set(ENV{FAKE_STEP_2} "${step2}")
  set(ENV{PATH} "${work}/bin:${original_path}")
  set(ENV{WINEDEBUG} "+all")
  execute_process(COMMAND "${WRAPPER}" prog.exe "a b" ""
                  INPUT_FILE "${work}/stdin" RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ "${work}/calls" calls)
  string(STRIP "${calls}" calls)
  file(READ "${work}/record" record)
  set(expected_record "")
  foreach(call RANGE 1 ${expected_calls})
    string(APPEND expected_record "call ${call} WINEDEBUG=-all,err+virtual [prog.exe] [a b] []\n")
  endforeach()
  if(NOT status STREQUAL expected_status OR NOT out STREQUAL expected_out
     OR NOT err STREQUAL expected_err OR NOT record STREQUAL expected_record)
    message(SEND_ERROR "${name}: status ${status} (expected ${expected_status})\n"
                       "stdout [${out}] (expected [${expected_out}])\n"
                       "stderr [${err}] (expected [${expected_err}])\n"
                       "calls:\n${record}expected:\n${expected_record}")
  endif()
endfunction()

set(original_path "$ENV{PATH}")
check_case(start_failure_then_runs "${fail}" "${runs}" "out\nin\n" "${retry_note}err\n" 0 2)
check_case(start_failure_twice "${fail}" "${fail}" "" "${retry_note}" 1 2)
check_case(start_failure_then_fails "${fail}" "printf 'out'; printf 'err' >&2; exit 1"
           "out" "${retry_note}err" 1 2)
# Not that failure: status 1 without the line, the line with more on standard error, the line
# with another status (a child's failed start, retried by its parent), another line of the
# channel.
check_case(silent_status_1 "exit 1" "${runs}" "" "" 1 1)
check_case(line_and_more "printf '${failure_line}\\nmore\\n' >&2; exit 1" "${runs}"
           "" "more\n" 1 1)
check_case(more_and_line "printf 'more\\n${failure_line}\\n' >&2; exit 1" "${runs}"
           "" "more\n" 1 1)
check_case(line_and_output "printf 'out\\n'; printf '${failure_line}\\n' >&2; exit 0" "${runs}"
           "out\n" "" 0 1)
check_case(line_status_2 "printf '${failure_line}\\n' >&2; exit 2" "${runs}" "" "" 2 1)
check_case(other_first_teb_line
           "printf 'err:virtual:virtual_alloc_first_teb wine: something else\\n' >&2; exit 1"
           "${runs}" "" "" 1 1)
# The channel's lines leave the rest as it came, a last line without its newline too.
check_case(channel_kept_out
           "printf 'one\\n0024:err:virtual:map_view x\\n0030:0024:err:virtual:y\\ntwo\\nlast' >&2; exit 7"
           "${runs}" "" "one\ntwo\nlast" 7 1)

file(REMOVE_RECURSE "${work}")
