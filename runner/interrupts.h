#pragma once
// Interrupts of a run (POSIX: SIGINT, SIGTERM, SIGHUP and SIGQUIT; Windows: Ctrl+C, Ctrl+Break
// and closing the console): the run stops, the running cases end and remove their scratch
// homes, and only then does the process end as the interrupt would have ended it.

namespace caserun {

/// From now on the first interrupt calls `stop_run_for_interrupt`, then ends the process as
/// the interrupt does by default (POSIX: the signal, re-raised with its default disposition;
/// Windows: status `STATUS_CONTROL_C_EXIT`). A second interrupt ends the process at once. On
/// POSIX a signal that was ignored when the process started stays ignored. Call it once.
void handle_interrupts();

/// The first interrupt's work before the end: records `code` (POSIX: the signal number), asks
/// for the run's stop (no case starts any more, running tools are ended) and waits until no
/// case body runs. (Removing the unfinished report files, which only a process about to end
/// may do, is left to the caller.)
void stop_run_for_interrupt(int code);

/// The code that `stop_run_for_interrupt` recorded, or 0 when no interrupt came.
int received_interrupt();

/// Waits until no case body runs, removes the report files not yet complete, then ends the
/// process as the received interrupt does.
[[noreturn]] void end_by_interrupt();

}  // namespace caserun
