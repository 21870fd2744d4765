#pragma once
// What the pretty and the terse format share: their texts, their two writing primitives (every
// fragment is flushed at once), and whether a run's console report uses colour.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/platform_error.h"
#include "runner/run_config.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// "test {name} ... "
std::string case_name_fragment(std::string_view name);

/// "{name}: test\n", a listing entry.
std::string discovered_line(std::string_view name);

/// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n"
std::string run_start_line(std::uint64_t count, std::optional<std::uint64_t> shuffle_seed);

/// "test {name} has been running for over 60 seconds\n"
std::string slow_case_line(std::string_view name);

/// "{count} {noun}", the noun with a final "s" unless the count is 1.
std::string count_phrase(std::uint64_t count, std::string_view noun);

/// Palette numbers of the colours the console report uses.
inline constexpr int colour_red = 1;
inline constexpr int colour_green = 2;
inline constexpr int colour_yellow = 3;

/// Writes `text`, then flushes.
PlatformResult<void> write_plain(TerminalWriter& out, std::string_view text);

/// Writes `word` in `colour` when `use_colour` is set and `out` is a terminal writer
/// (`set_foreground`, the word, `reset_colour`, flush); otherwise as a plain write.
PlatformResult<void> write_coloured(TerminalWriter& out, bool use_colour, std::string_view word,
                                    int colour);

/// The colour conventions CI machines and users set in the environment.
struct ColourEnvironment {
    /// `NO_COLOR`, set and not empty: no colour unless `--color always` asks for it.
    bool no_colour = false;
    /// `CLICOLOR_FORCE` or `FORCE_COLOR`, set, not empty and not "0": colour even off a
    /// terminal unless `--color never` or `NO_COLOR` says otherwise, written as ANSI sequences
    /// when no description of the terminal is found.
    bool force = false;
};

/// The suite's own environment.
ColourEnvironment read_colour_environment();

/// "always": on; "never": off; "auto": off with `NO_COLOR`, on with a forcing variable, else
/// on when output is not left uncaptured and standard output is a terminal
/// (`stdout_terminal`). Listings never ask.
bool colour_flag(const RunConfig& config, bool stdout_terminal,
                 const ColourEnvironment& environment = {});

}  // namespace caserun
