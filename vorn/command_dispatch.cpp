/*
 * Maps the first argument to a command and returns that command's outcome, or builds one itself
 * for help and for unusable command lines.
 */
#include "vorn/command_dispatch.h"

#include "vorn/help_text.h"
#include "vorn/json_text.h"
#include "vorn/list_alarms.h"
#include "vorn/new_alarm.h"

namespace vorn {

ToolOutcome run_vorn(const std::vector<std::string>& arguments, const ToolContext& context) {
    if (arguments.empty()) {
        // The outcome holds the exit code, then the standard output text, then the standard error
        // text.
        return ToolOutcome{exit_refused, "", "vorn: missing command\n" + std::string(usage_text())};
    }
    const std::string& command = arguments[0];
    // The check for no arguments above makes begin() + 1 valid; a command given alone passes on an
    // empty list.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "new-alarm") {
        return run_new_alarm(rest, context);
    }
    if (command == "list-alarms") {
        return run_list_alarms(rest, context);
    }
    if (command == "help" || command == "--help" || command == "-h") {
        return ToolOutcome{exit_success, std::string(help_text()), ""};
    }
    return ToolOutcome{
        exit_refused, "",
        "vorn: unknown command " + quoted_for_display(command) + "\n" + std::string(usage_text())};
}

}  // namespace vorn
