#pragma once
// The texts that explain the tool's command line.

#include <string_view>

namespace vorn {

/// The full help, printed on standard output for `--help`, `help` and `new-alarm --help`.
std::string_view help_text();

/// The short form, printed on standard error after a command line the tool cannot use.
std::string_view usage_text();

/// The usage line of `new-alarm` alone.
std::string_view new_alarm_usage_text();

}  // namespace vorn
