#pragma once
// `vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]`: reads the command line, checks the
// new alarm and appends it to the alarm store.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/result.h"
#include "vorn/tool_context.h"

namespace vorn {

/// What the command line asks for; the ID and WHEN are not checked yet.
struct NewAlarmArguments {
    /// `--help` or `-h` came before any `--`; nothing else is set then.
    bool help = false;
    std::string id;
    std::string when;
    /// The file named with `--message-file PATH` or `--message-file=PATH`.
    std::optional<std::string> message_file;
    /// The one argument after `--`.
    std::optional<std::string> positional_body;
};

/// Reads the arguments that follow `new-alarm`. Refused: unknown options, a missing or
/// repeated `--message-file` value, other than exactly one argument after `--`, a body given
/// both ways, and other than exactly two positional arguments (ID and WHEN).
Result<NewAlarmArguments> parse_new_alarm_arguments(const std::vector<std::string>& arguments);

/// The longest ID accepted, in characters.
inline constexpr std::size_t longest_alarm_id = 64;

/// Accepts 1 to `longest_alarm_id` ASCII letters, digits, `.`, `_` and `-`.
Status check_alarm_id(std::string_view id);

/// Runs `new-alarm` with the arguments that follow it. A refused request writes
/// "NEW-ALARM-INVALID: " and the reason on standard error, exits with `exit_refused` and
/// changes nothing; a store that cannot be written gives "NEW-ALARM-FAILED: " and
/// `exit_store_failed`. An accepted alarm gives "NEW-ALARM-SCHEDULED <id> due <time>".
ToolOutcome run_new_alarm(const std::vector<std::string>& arguments, const ToolContext& context);

}  // namespace vorn
