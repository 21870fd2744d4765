#pragma once
// The report of an aborted case or of a fatal runner condition.

#include <source_location>
#include <string>
#include <string_view>

namespace caserun {

/// The abort report's text: "\nthread '<name>' (<id>) panicked at <file>:<line>:<col>:\n<msg>\n",
/// plus the one-time backtrace note on the first report of the process.
std::string compose_abort_report(std::string_view thread_name, std::string_view message,
                                 const std::source_location& where);

/// Stops the runner: the abort report on standard error, then exit status 101.
[[noreturn]] void fatal_runner_abort(std::string_view message,
                                     std::source_location where = std::source_location::current());

}  // namespace caserun
