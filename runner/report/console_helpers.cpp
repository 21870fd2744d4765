/*
 * Builds the fixed texts of the console report, writes them with a flush after each fragment, and
 * decides whether colour is used. The decision has two steps: `read_colour_environment` reduces
 * the environment to two flags, and `colour_flag` weighs them against the configured choice.
 * `write_coloured` then checks the writer itself, so a true flag still gives plain text on a
 * writer that is not a terminal writer.
 */
#include "runner/report/console_helpers.h"

#include "base/environment.h"

namespace caserun {

std::string case_name_fragment(std::string_view name) {
    return "test " + std::string(name) + " ... ";
}

std::string discovered_line(std::string_view name) {
    return std::string(name) + ": test\n";
}

std::string run_start_line(std::uint64_t count, std::optional<std::uint64_t> shuffle_seed) {
    std::string line = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
    // Tests that a seed is present, not its value, so seed 0 is shown too. One case with seed 42
    // gives "running 1 test (shuffle seed: 42)".
    if (shuffle_seed)
        line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    line += '\n';
    return line;
}

std::string slow_case_line(std::string_view name) {
    return "test " + std::string(name) + " has been running for over 60 seconds\n";
}

std::string count_phrase(std::uint64_t count, std::string_view noun) {
    std::string phrase = std::to_string(count) + " " + std::string(noun);
    if (count != 1)
        phrase += 's';
    return phrase;
}

PlatformResult<void> write_plain(TerminalWriter& out, std::string_view text) {
    if (auto written = out.write(text); !written)
        return written;
    return out.flush();
}

PlatformResult<void> write_coloured(TerminalWriter& out, bool use_colour, std::string_view word,
                                    int colour) {
    if (!use_colour || !out.is_terminal_writer())
        return write_plain(out, word);
    if (auto set = out.set_foreground(colour); !set)
        return set;
    if (auto written = out.write(word); !written)
        return written;
    if (auto reset = out.reset_colour(); !reset)
        return reset;
    return out.flush();
}

ColourEnvironment read_colour_environment() {
    // The value's meaning is not looked at: `NO_COLOR=0` counts as set and turns colour off.
    const auto set = [](std::string_view name) {
        const std::optional<std::string> value = get_env_raw(name);
        return value && !value->empty();
    };
    const auto forcing = [](std::string_view name) {
        const std::optional<std::string> value = get_env_raw(name);
        return value && !value->empty() && *value != "0";
    };
    ColourEnvironment environment;
    environment.no_colour = set("NO_COLOR");
    // Either variable is enough: `CLICOLOR_FORCE=0` does not cancel `FORCE_COLOR=1`.
    environment.force = forcing("CLICOLOR_FORCE") || forcing("FORCE_COLOR");
    return environment;
}

bool colour_flag(const RunConfig& config, bool stdout_terminal,
                 const ColourEnvironment& environment) {
    switch (config.color) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        // A user who asks for no colour is heard over a CI job that forces it.
        case ColorChoice::auto_:
            if (environment.no_colour)
                return false;
            // Comes before the capture and terminal test, so forcing also colours a run with
            // uncaptured output.
            if (environment.force)
                return true;
            // Uncaptured case output would land between coloured fragments, so auto stays
            // plain.
            return !config.no_capture && stdout_terminal;
    }
    // Reached only if `color` holds a value outside the enumerators.
    return false;
}

}  // namespace caserun
