#pragma once
// The report of an aborted case or of a fatal runner condition.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "base/failure_message.h"

namespace caserun {

/// The lines that may follow a report's message: the one-time note, and what a request for a
/// backtrace gives instead.
inline constexpr std::string_view backtrace_note =
    "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n";
inline constexpr std::string_view no_backtrace_line =
    "note: no backtrace is available on this platform\n";

/// The abort report's text: "\nthread '<name>' (<id>) panicked at <file>:<line>:<col>:\n<msg>\n",
/// plus the one-time backtrace note on the first report of the process.
std::string compose_abort_report(std::string_view thread_name, std::string_view message,
                                 const std::source_location& where);

/// Stops the runner: the abort report on standard error, then exit status 101.
[[noreturn]] void fatal_runner_abort(std::string_view message,
                                     std::source_location where = std::source_location::current());

/// One report from its parts, without process state; `trailer` follows the message line.
std::string format_abort_report(std::string_view thread_name, std::uint64_t thread_id,
                                std::string_view location, std::string_view message,
                                std::string_view trailer);

/// "<file>:<line>:<col>", the file with the platform's path separator.
std::string source_location_text(const std::source_location& where);

/// Writes the calling thread's abort report in one piece when it fits 512 bytes: to the
/// thread's output capture, or to standard error (under its lock) when it has none.
void write_abort_report(std::string_view message, const std::source_location& where);
/// The same for a message that shows a tool's output: decoded as it is written, into room made
/// for the whole report at once.
void write_abort_report(const FailureMessage& message, const std::source_location& where);

/// Writes the calling thread's abort report to standard error without taking the lock, for
/// the abort hook, which holds it.
void write_abort_report_to_stderr_unlocked(std::string_view message,
                                           const std::source_location& where);

}  // namespace caserun
