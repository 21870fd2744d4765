#pragma once
// A Windows command line split into its arguments, exactly as `CommandLineToArgvW`
// splits it.
// The runner keeps its own copy: the tool shares no code with it.

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The arguments of `line`, program name first. The program name runs to the first blank or
/// tab, or, when `line` starts with a double quote, to the next double quote (or the end), and
/// takes no backslash processing. Each argument after it starts at the next character that is
/// not a blank or a tab and ends at a blank or tab outside a quoted part. In an argument, 2n
/// backslashes before a double quote give n backslashes and the quote opens or closes a quoted
/// part; 2n+1 give n backslashes and a literal quote; backslashes before anything else stay as
/// they are; inside a quoted part, two double quotes in a row give one literal quote and close
/// the part. Every other UTF-16 unit, an unpaired surrogate included, is kept as it is. An empty
/// `line` gives no arguments at all, not even the program's path that Windows gives then.
std::vector<std::wstring> split_command_line(std::wstring_view line);

}  // namespace vorn
