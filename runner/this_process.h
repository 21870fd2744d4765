#pragma once
// The suite's own process: its start-up, its arguments (on Windows split from its command
// line), its processors and its end.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace caserun {

/// Prepares the main thread (Windows: binary standard streams, UTF-16 command line; POSIX:
/// keeps `argv`), then calls `entry` and returns the exit status 0.
int platform_start(int argc, char** argv, void (*entry)());

/// The platform's part of `platform_start`, before the main thread is named: POSIX keeps
/// `argv`, makes a closed report pipe a write error and puts SIGCHLD at its default; Windows
/// sets binary standard streams.
void prepare_this_process(int argc, char** argv);

/// The process arguments as UTF-8, program path first.
std::vector<std::string> process_arguments();

/// A Windows command line split into its arguments, exactly as `CommandLineToArgvW` splits it
/// (portable code, so that every platform tests it): the arguments of `line`, program name first.
/// The program name runs to the first blank or tab, or, when `line` starts with a double quote, to
/// the next double quote (or the end), and takes no backslash processing. Each argument after it
/// starts at the next character that is not a blank or a tab and ends at a blank or tab outside a
/// quoted part. In an argument, 2n backslashes before a double quote give n backslashes and the
/// quote opens or closes a quoted part; 2n+1 give n backslashes and a literal quote; backslashes
/// before anything else stay as they are; inside a quoted part, two double quotes in a row give one
/// literal quote and close the part. Every other UTF-16 unit, an unpaired surrogate included, is
/// kept as it is. An empty `line` gives no arguments at all: the caller adds the program's path,
/// which is what Windows gives then.
std::vector<std::wstring> split_command_line(std::wstring_view line);

/// The number of processors this process may run on, or 1 when the platform cannot tell.
std::size_t available_processors();

/// Ends the process at once with `status`. Threads of cases that are still running (after
/// `--fail-fast`) keep the objects they use: no destructor of static objects runs.
[[noreturn]] void exit_process(int status);

/// Ends the process with the platform's status for an abnormal end, writing nothing.
[[noreturn]] void exit_process_abnormally();

}  // namespace caserun
