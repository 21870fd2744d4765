#pragma once
// Texts that the pretty and the terse format write alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace caserun
