/*
 * Locates the alarm store and converts alarms to and from its lines. The path functions go from
 * environment variables to a folder and then to the store file in it. The parser walks a line once
 * with a shared position that its helpers advance, and gives up at the first token that does not
 * fit. It keeps no state between calls, so lines can be parsed in any order.
 */
#include "vorn/alarm_store.h"

#include "vorn/json_text.h"
#include "vorn/system.h"

namespace vorn {

namespace {

// An empty value becomes nothing, which lets the lookups below fall through to the next variable.
std::optional<std::string> non_empty_variable(const ToolContext& context, const std::string& name) {
    std::optional<std::string> value = context.environment_variable(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

void skip_blanks(std::string_view text, std::size_t& at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
}

// Blanks are consumed even when the answer is false, but a character that does not match stays
// unread, so the caller can try another one at the same place.
bool take(std::string_view text, std::size_t& at, char expected) {
    skip_blanks(text, at);
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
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
    // Restates the failure so that it also names DRELK_HOME, which was tried first.
    if (!home.ok()) {
        return Failure{"no alarm folder: neither DRELK_HOME nor HOME nor USERPROFILE is set"};
    }
    return join_path(home.value(), "drelk");
}

std::string alarm_store_path(const std::string& folder) {
    return join_path(folder, "alarms.jsonl");
}

// The closing line feed ends the record, so the next one appended starts on its own line.
std::string format_alarm_record(const AlarmRecord& record) {
    return "{\"id\":" + json_string(record.id) + ",\"due\":" + json_string(record.due) +
           ",\"body\":" + json_string(record.body) + ",\"created\":" + json_string(record.created) +
           "}\n";
}

std::optional<AlarmRecord> parse_alarm_record(std::string_view line) {
    std::size_t at = 0;
    if (!take(line, at, '{')) {
        return std::nullopt;
    }
    AlarmRecord record;
    bool has_id = false;
    bool has_due = false;
    bool has_body = false;
    bool first = true;
    while (!take(line, at, '}')) {
        // A comma is required before each member except the first. For "{}" the loop ends at once,
        // and the missing members refuse the line afterwards.
        if (!first && !take(line, at, ',')) {
            return std::nullopt;
        }
        first = false;
        skip_blanks(line, at);
        std::optional<std::string> name = read_json_string(line, at);
        if (!name || !take(line, at, ':')) {
            return std::nullopt;
        }
        skip_blanks(line, at);
        // The value is read before the name is looked at, so a member that will be skipped must
        // hold a string as well.
        std::optional<std::string> value = read_json_string(line, at);
        if (!value) {
            return std::nullopt;
        }
        // When a name occurs twice, the later value replaces the earlier one.
        if (*name == "id") {
            record.id = std::move(*value);
            has_id = true;
        } else if (*name == "due") {
            record.due = std::move(*value);
            has_due = true;
        } else if (*name == "body") {
            record.body = std::move(*value);
            has_body = true;
        } else if (*name == "created") {
            // No flag is kept for this member: a line without it is accepted and leaves the field
            // empty.
            record.created = std::move(*value);
        }
    }
    skip_blanks(line, at);
    // Only blanks may follow the closing brace; a second object on the same line refuses the whole
    // line.
    if (at != line.size() || !has_id || !has_due || !has_body) {
        return std::nullopt;
    }
    return record;
}

}  // namespace vorn
