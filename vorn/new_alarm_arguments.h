#pragma once
// The command line of `vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]`.

#include <optional>
#include <string>
#include <vector>

#include "vorn/result.h"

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

}  // namespace vorn
