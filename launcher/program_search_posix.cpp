/*
 * Turns a program text into the path to start on POSIX: text with a slash passes through
 * unchecked, while a bare name is tried in each PATH directory in order until `is_executable_file`
 * accepts a candidate.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/environment.h"
#include "base/fd_posix.h"
#include "launcher/launch_errors.h"
#include "launcher/program_search.h"

namespace caserun {

namespace {

// The search path the C library uses when PATH is unset.
constexpr std::string_view default_search_path = "/bin:/usr/bin";

// `stat` follows links, and the regular-file test is needed because directories can carry execute
// permission too. A failure only sends the search on to the next directory.
bool is_executable_file(const std::string& path) {
    struct stat status {};
    if (posix::retry_on_eintr([&] { return ::stat(path.c_str(), &status); }) != 0)
        return false;
    return S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

PlatformResult<std::string> resolve_program(std::string_view program,
                                            const EnvironmentOverrides& overrides) {
    if (program.empty() || program.back() == '/')
        return err(no_file_name_error());
    if (program.find('/') != std::string_view::npos)
        return std::string(program);

    // Unset and empty differ: an unset PATH falls back to the default, while an empty one leaves
    // no directory to try, so the program is not found.
    std::optional<std::string> search_path;
    if (const std::string* overridden = overrides.find("PATH")) {
        search_path = *overridden;
    } else {
        search_path = get_env_raw("PATH");
    }
    std::string_view directories =
        search_path ? std::string_view(*search_path) : default_search_path;
    // Like the Windows search, the current directory is never looked in: an empty entry is
    // skipped rather than read as ".".
    while (!directories.empty()) {
        const std::size_t colon = directories.find(':');
        const std::string_view directory = directories.substr(0, colon);
        // The last entry has no colon; npos + 1 would wrap to 0, remove nothing and loop forever.
        directories.remove_prefix(colon == std::string_view::npos ? directories.size() : colon + 1);
        if (directory.empty())
            continue;
        std::string candidate(directory);
        if (candidate.back() != '/')
            candidate.push_back('/');
        candidate.append(program);
        if (is_executable_file(candidate))
            return candidate;
    }
    return err(program_not_found_error());
}

}  // namespace caserun
