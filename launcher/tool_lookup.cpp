#include "launcher/tool_lookup.h"

#include <algorithm>
#include <utility>

#include "base/case_abort.h"
#include "base/case_record.h"
#include "base/debug_text.h"
#include "base/environment.h"
#include "base/executable_path.h"
#include "base/utf8.h"
#include "launcher/launch_description.h"

namespace caserun {

namespace {

// The position just past the last separator, or 0 when there is none.
std::size_t start_of_last_component(std::string_view path, const PathStyle& style) {
    const std::size_t at = path.find_last_of(style.separators);
    return at == std::string_view::npos ? 0 : at + 1;
}

// The second line of the abort: the names that do have a tool-path variable, or the hint for
// a unit test, which never has any.
std::string lookup_help(const std::string& variable) {
    std::string names;
    for (const auto& [name, value] : environment_snapshot()) {
        if (!is_valid_utf8(name) || !name.starts_with(tool_path_variable_prefix))
            continue;
        if (!names.empty())
            names += ", ";
        names += '"';
        names += std::string_view(name).substr(tool_path_variable_prefix.size());
        names += '"';
    }
    if (names.empty()) {
        return "help: if this is running within a unit test, move it to an integration test to "
               "gain access to `" +
               variable + "`";
    }
    return "help: available binary names are " + names;
}

bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// Windows finds a variable whatever the letter case of its name, so a CI file written for it
// (`CASERUN_BIN_VORN=...`) names the tool there. POSIX takes such a spelling too, the exact one
// first; of several others, the first in byte order, so the choice never depends on the order
// of the environment.
std::optional<std::string> tool_path_value(const std::string& variable) {
    std::optional<std::string> exact = get_env_raw(variable);
    if (exact)
        return exact;
    std::optional<std::pair<std::string, std::string>> other;
    for (auto& [name, value] : environment_snapshot()) {
        if (equal_ignoring_ascii_case(name, variable) && (!other || name < other->first))
            other.emplace(std::move(name), std::move(value));
    }
    if (!other)
        return std::nullopt;
    return std::move(other->second);
}

}  // namespace

std::string ToolLookupError::debug_text() const {
    return "ToolLookupError { cause: Some(NotFoundError { path: " + debug_string(path) + " }) }";
}

Result<LaunchDescription, ToolLookupError> locate_tool(std::string_view name,
                                                       std::source_location where) {
    const std::string variable = std::string(tool_path_variable_prefix) + std::string(name);
    std::optional<std::string> located = tool_path_value(variable);
    // The fallback's kind is asked once: the same answer decides whether it is a candidate and
    // whether it is a tool.
    std::optional<PathKind> kind;
    if (!located) {
        if (std::optional<std::string> suite = own_executable_path()) {
            std::string candidate = fallback_tool_path(*suite, name, platform_path_style());
            kind = path_kind(candidate);
            if (*kind != PathKind::missing)
                located = std::move(candidate);
        }
    }
    if (!located)
        fail("`" + variable + "` is unset\n" + lookup_help(variable), where);
    if (!kind)
        kind = path_kind(*located);
    if (*kind != PathKind::regular_file)
        return err(ToolLookupError{*located});
    // A bare name was checked in the current directory; started bare, it would be searched
    // for on PATH and could be another file.
    located = program_as_checked(std::move(*located), platform_path_style());
    note_tool_found(*located);

    LaunchDescription description;
    if (std::optional<std::string> wrapper = get_env_text(wrapper_variable_name())) {
        std::vector<std::string> words = split_wrapper_words(*wrapper);
        description.program = std::move(words.front());
        description.arguments.assign(std::make_move_iterator(words.begin() + 1),
                                     std::make_move_iterator(words.end()));
        description.arguments.push_back(std::move(*located));
    } else {
        description.program = std::move(*located);
    }
    return description;
}

std::string_view wrapper_variable_name() {
    // Set by the build from the compiler's own target triple.
    return CASERUN_WRAPPER_VARIABLE;
}

std::string fallback_tool_path(std::string_view suite_executable, std::string_view name,
                               const PathStyle& style) {
    std::string_view directory =
        suite_executable.substr(0, start_of_last_component(suite_executable, style));
    // What remains still ends in its separator; look at the component before it.
    std::string_view without_separator = directory;
    if (!without_separator.empty())
        without_separator.remove_suffix(1);
    const std::size_t last = start_of_last_component(without_separator, style);
    if (without_separator.substr(last) == test_executables_directory) {
        directory = directory.substr(0, last);
    }
    std::string path(directory);
    path.append(name);
    path.append(style.executable_suffix);
    return path;
}

std::string program_as_checked(std::string located, const PathStyle& style) {
    if (located.empty() || located.find_first_of(style.directory_marks) != std::string::npos)
        return located;
    return std::string(".") + style.separators.front() + located;
}

std::vector<std::string> split_wrapper_words(std::string_view value) {
    std::vector<std::string> words;
    for (;;) {
        const std::size_t blank = value.find(' ');
        words.emplace_back(value.substr(0, blank));
        if (blank == std::string_view::npos)
            return words;
        value.remove_prefix(blank + 1);
    }
}

}  // namespace caserun
