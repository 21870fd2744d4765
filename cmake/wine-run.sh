#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, with Wine's own diagnostics silenced but for
# the one channel that names Wine's own start failure.
#
# Debian's Wine 8 has no preloader: now and then (about once in 5,000 starts) the loader's heap
# lies where Wine maps its shared user data, and that Wine process ends with status 1 before the
# program starts, having printed only
#   err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018
# That says nothing of the program, so such a start is made once more, saying so on standard
# error. Nothing else is retried: a run counts as that failure only when Wine ended with status 1
# and that line was all it printed on standard error. Every line of the channel is kept from the
# program's standard error, as before (a parent under Wine sees a child's such failure as error
# 1359 of its CreateProcessW, and retries itself); all else passes through as it came.
export WINEDEBUG=-all,err+virtual
exec 3>&1
# Prints the failure line to fd 4 when it was the only line, the other lines to standard error.
filter='
/^err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: [0-9a-f]+$/{
  1{
    $w /dev/fd/4
  }
  d
}
/^([0-9a-f]+:)*err:virtual:/d
p'
for attempt in 1 2; do
    verdict=$(
        wine "$@" 2>&1 1>&3 3>&- | LC_ALL=C sed -u -n -E -e "$filter" 4>&1 1>&2 3>&-
        echo "status ${PIPESTATUS[0]}"
    )
    status=${verdict##*status }
    if [ "$attempt" = 2 ] || [ "$status" != 1 ] ||
        [[ "$verdict" != *"failed to map the shared user data"* ]]; then
        exit "$status"
    fi
    printf '%s: Wine did not start %s (%s); starting it once more\n' "${0##*/}" "$1" \
        "${verdict%%$'\n'status*}" >&2
done
