/*
 * Builds the fixed texts of the console report as strings and writes nothing itself. Line breaks
 * are part of the text where a line is complete; the case name fragment has none, so a result can
 * follow on the same line.
 */
#include "runner/report/console_fragments.h"

namespace caserun {

std::string case_name_fragment(std::string_view name) {
    return "test " + std::string(name) + " ... ";
}

std::string discovered_line(std::string_view name) {
    return std::string(name) + ": test\n";
}

std::string run_start_line(std::uint64_t count, std::optional<std::uint64_t> shuffle_seed) {
    std::string line = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
    // Tests for presence, not value, so a seed of 0 is still shown.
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

}  // namespace caserun
