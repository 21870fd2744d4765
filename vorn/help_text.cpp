/*
 * Holds the command-line texts as string literals, so the returned views stay valid for the whole
 * run. The full help goes with a request for it, and the shorter usage texts with command lines
 * that cannot be used.
 */
#include "vorn/help_text.h"

namespace vorn {

// The raw literal keeps its line breaks and quotes exactly as typed. Limits are written out as
// plain text, so a change to longest_alarm_id must be repeated here.
std::string_view help_text() {
    return R"(vorn: keeps alarms with reminders.

usage:
  vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]
  vorn list-alarms
  vorn --help

new-alarm stores an alarm named ID, due at WHEN, with a reminder body.
  ID    1 to 64 letters, digits, ".", "_" or "-".
  WHEN  +N followed by s, m, h or d (seconds, minutes, hours or days from now),
        or a time in UTC such as 2026-12-20T10:00:00Z.
  The body comes from the file named with --message-file, else from the one
  argument after --, else from standard input read to its end. It must be valid
  UTF-8 of at most 65536 bytes and hold more than line ends; trailing line ends
  are dropped. A body that an MSYS shell turned into a path through its own
  installation (such as C:/Program Files/Git/...) is refused; pass such a body on
  standard input, with --message-file, or with MSYS_NO_PATHCONV=1 set.
  Standard error then says "NEW-ALARM-SCHEDULED ID due TIME", or, for a refused
  request, "NEW-ALARM-INVALID" and why (exit code 2).

list-alarms prints one line per stored alarm: ID, due time, first line of the body.

The home directory is HOME, else USERPROFILE; it must hold the host configuration
.claude/settings.json. Alarms are appended to alarms.jsonl in DRELK_HOME, which
defaults to the drelk folder of the home directory.
)";
}

// The later lines are indented by seven spaces to line up after "usage: ".
std::string_view usage_text() {
    return "usage: vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]\n"
           "       vorn list-alarms\n"
           "       vorn --help\n";
}

// Repeats the first line of usage_text; a new option has to be added to both, and to the full
// help.
std::string_view new_alarm_usage_text() {
    return "usage: vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]\n";
}

}  // namespace vorn
