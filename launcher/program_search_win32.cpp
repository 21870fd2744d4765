/*
 * Turns a program text into a file path, adding `.exe` where it applies. Text with a separator or
 * colon is only checked for its suffix. A bare name is tried in each folder from
 * `search_directories`, and the first existing file that is not a directory wins. The order of
 * that list therefore decides which of several equally named tools runs.
 */
#include <optional>

#include "base/environment.h"
#include "base/executable_path.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/launch_errors.h"
#include "launcher/program_search.h"
#include "launcher/tool_lookup.h"

namespace caserun {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(utf8_to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Compares without regard to ASCII case, so `TOOL.EXE` counts as well as `tool.exe`.
bool ends_with_exe(std::string_view text) {
    if (text.size() < 4)
        return false;
    const std::string_view tail = text.substr(text.size() - 4);
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return tail[0] == '.' && lower(tail[1]) == 'e' && lower(tail[2]) == 'x' &&
           lower(tail[3]) == 'e';
}

std::optional<std::string> folder_of(UINT(WINAPI* query)(LPWSTR, UINT)) {
    wchar_t folder[MAX_PATH];
    const UINT length = query(folder, MAX_PATH);
    // On success the query returns the length without the terminator; when the buffer is too small
    // it returns the size needed instead, and `folder` holds no usable path. Such a folder is left
    // out of the search.
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return wide_to_utf8(std::wstring_view(folder, length));
}

// The directories searched for a bare name, in order.
std::vector<std::string> search_directories(const EnvironmentOverrides& overrides) {
    std::vector<std::string> directories;
    const auto add_path_list = [&](std::string_view list) {
        while (!list.empty()) {
            const std::size_t semicolon = list.find(';');
            std::string entry(list.substr(0, semicolon));
            list.remove_prefix(semicolon == std::string_view::npos ? list.size() : semicolon + 1);
            // A PATH entry may be quoted to hold a semicolon; the quotes are not part of it.
            std::erase(entry, '"');
            if (!entry.empty())
                directories.push_back(std::move(entry));
        }
    };
    // An overriding PATH goes first but does not replace the process's own, which is still added
    // at the end as a last resort.
    if (const std::string* overridden = overrides.find("PATH"))
        add_path_list(*overridden);
    if (std::optional<std::string> suite = own_executable_path()) {
        // Cuts off the file name and the separator before it: `C:\x\suite.exe` gives `C:\x`.
        // `resolve_program` puts a separator back.
        const std::size_t last = suite->find_last_of("\\/");
        if (last != std::string::npos)
            directories.push_back(suite->substr(0, last));
    }
    if (std::optional<std::string> system = folder_of(&GetSystemDirectoryW))
        directories.push_back(*system);
    if (std::optional<std::string> windows = folder_of(&GetWindowsDirectoryW))
        directories.push_back(*windows);
    if (std::optional<std::string> own_path = get_env_raw("PATH"))
        add_path_list(*own_path);
    return directories;
}

}  // namespace

PlatformResult<std::string> resolve_program(std::string_view program,
                                            const EnvironmentOverrides& overrides) {
    if (program.empty() || is_separator(program.back()))
        return err(no_file_name_error());
    // The colon makes a drive-relative text such as `C:tool` count as a path, so it is not joined
    // to the search folders.
    if (program.find_first_of("\\/:") != std::string_view::npos) {
        if (ends_with_exe(program))
            return std::string(program);
        // `dir\tool` becomes `dir\tool.exe` whenever that file exists, even beside a plain
        // `dir\tool`. Otherwise the text is returned unchanged and unchecked, and a missing file
        // shows only when the process is started.
        std::string with_suffix = std::string(program) + ".exe";
        if (is_file(with_suffix))
            return with_suffix;
        return std::string(program);
    }
    std::string name(program);
    // One dot anywhere prevents the suffix: `tool` is searched for as `tool.exe`, but `tool.v2`
    // only under that exact name.
    if (name.find('.') == std::string::npos)
        name += ".exe";
    // Unlike the system's own search, the current directory is never looked in.
    for (std::string& directory : search_directories(overrides)) {
        // The separator is added only where it is lacking, as a drive root such as `C:\` already
        // ends in one.
        if (!is_separator(directory.back()))
            directory.push_back('\\');
        directory += name;
        if (is_file(directory))
            return directory;
    }
    return err(program_not_found_error());
}

}  // namespace caserun
