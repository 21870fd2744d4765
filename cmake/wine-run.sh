#!/bin/sh
# Runs one Windows program of the build under Wine, with Wine's own diagnostics silenced.
WINEDEBUG=-all
export WINEDEBUG
exec wine "$@"
