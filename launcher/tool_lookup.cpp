#include "launcher/tool_lookup.h"

namespace caserun {

namespace {

// The position just past the last separator, or 0 when there is none.
std::size_t start_of_last_component(std::string_view path, const PathStyle& style) {
    const std::size_t at = path.find_last_of(style.separators);
    return at == std::string_view::npos ? 0 : at + 1;
}

}  // namespace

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
