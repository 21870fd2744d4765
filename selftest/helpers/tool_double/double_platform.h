#pragma once
// What the tool double asks of its platform.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tool_double {

/// The variable's value as UTF-8, or nothing when it is absent.
std::optional<std::string> variable(const char* name);
/// Writes all of `bytes` to standard output (1) or standard error (2), unchanged.
void write_output(int stream, std::string_view bytes);
/// Everything on standard input up to end of file.
std::string read_input();
/// The record lines the platform knows: arguments, command line, environment, current
/// directory, and the open descriptors and signal state or the handles.
std::string platform_facts(int argc, char** argv);
/// Starts a copy of this program as a grandchild that shares the output streams and runs
/// `run_grandchild`; does not wait for it.
void start_grandchild();
/// Starts a copy of this program as a grandchild that holds none of the tool's streams (POSIX:
/// in a session of its own, its standard streams on /dev/null; Windows: detached, inheriting no
/// handle) and runs `run_grandchild` as a daemon; returns its process id (0 when it could not
/// be started) without waiting for it.
std::uint64_t start_daemon();
/// Windows: starts a copy of this program that leaves the tool's job
/// (`CREATE_BREAKAWAY_FROM_JOB`, detached, inheriting no handle) and runs `run_grandchild` as
/// one; returns its process id, or 0 with the system's error in `error`. POSIX: does nothing
/// and returns 0 with `error` 0.
std::uint64_t start_breakaway(std::uint32_t& error);
void sleep_ms(std::uint32_t milliseconds);
/// POSIX: binds the directory `source` at `point`, which is made first. Windows: does nothing.
void bind_directory(const std::string& source, const std::string& point);
/// POSIX: ends the process by `signal` (or stops it, for a stop signal). Windows: does nothing.
void end_by_signal(int signal);
/// POSIX: leaves `count` processes orphaned that each record themselves in `directory` and live
/// `milliseconds`. Windows: does nothing.
void leave_orphans(std::uint32_t count, std::uint32_t milliseconds, const std::string& directory);
/// POSIX: reads one line from the terminal when `read`, then writes `bytes` to it. Windows: does
/// nothing.
void use_terminal(bool read, std::string_view bytes);
[[noreturn]] void exit_with(std::uint32_t code);

/// The operating system's number of this process (fault tests).
std::uint64_t process_id();
/// When this process started, in the system's own unit: with the number it tells this process
/// from a later one that is given the same number.
std::uint64_t process_start();

/// With DOUBLE_PID_DIR (or the variable named): records this process there (main.cpp).
void record_process_id(const char* directory_variable = "DOUBLE_PID_DIR");

/// The grandchild's part: records its process id as the double does, then waits
/// DOUBLE_GRANDCHILD_MS and writes DOUBLE_GRANDCHILD_STDOUT_HEX, or as a daemon waits
/// DOUBLE_DAEMON_MS, or as a process out of the job records itself in DOUBLE_BREAKAWAY_DIR
/// instead and waits DOUBLE_BREAKAWAY_MS.
[[noreturn]] void run_grandchild();

}  // namespace tool_double
