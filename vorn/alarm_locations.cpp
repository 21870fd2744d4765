/*
 * Turns environment variables into the paths the tool works with. The two lookups read the
 * environment through the context and can fail; the two path builders only join text onto what the
 * lookups returned. Nothing here checks that a path exists.
 */
#include "vorn/alarm_locations.h"

#include <optional>

#include "vorn/file_system.h"

namespace vorn {

namespace {

// Folds empty into absent, so a caller's single test moves on to its next candidate.
std::optional<std::string> non_empty_variable(const ToolContext& context, const std::string& name) {
    std::optional<std::string> value = context.environment_variable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Result<std::string> find_home_directory(const ToolContext& context) {
    for (const char* name : {"HOME", "USERPROFILE"}) {
        if (std::optional<std::string> home = non_empty_variable(context, name)) {
            return *home;
        }
    }
    return Failure{"no home directory: neither HOME nor USERPROFILE is set"};
}

std::string host_settings_path(const std::string& home) {
    return join_path(join_path(home, ".claude"), "settings.json");
}

Result<std::string> find_alarm_folder(const ToolContext& context) {
    if (std::optional<std::string> folder = non_empty_variable(context, "DRELK_HOME")) {
        return *folder;
    }
    Result<std::string> home = find_home_directory(context);
    // The failure text is replaced, not passed on, because DRELK_HOME was tried too and belongs in
    // the message.
    if (!home.ok()) {
        return Failure{"no alarm folder: neither DRELK_HOME nor HOME nor USERPROFILE is set"};
    }
    return join_path(home.value(), "drelk");
}

std::string alarm_store_path(const std::string& folder) {
    return join_path(folder, "alarms.jsonl");
}

}  // namespace vorn
