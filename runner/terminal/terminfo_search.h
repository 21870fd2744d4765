#pragma once
// Finding the terminal-capability description that the environment selects.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/terminal/terminfo_file.h"

namespace caserun {

/// The largest description file read. The format keeps an entry within 32768 bytes (4096 in
/// the 16-bit number format); twice that leaves room for any file a compiler writes, and a
/// larger one is no description.
inline constexpr std::size_t terminfo_file_limit = 64 * 1024;

/// The environment variables the search reads; absent ones are empty.
struct TerminfoEnvironment {
    std::optional<std::string> term{};           ///< `TERM`
    std::optional<std::string> terminfo{};       ///< `TERMINFO`
    std::optional<std::string> terminfo_dirs{};  ///< `TERMINFO_DIRS`
    std::optional<std::string> home{};           ///< see `terminfo_home_directory`
    std::optional<std::string> msyscon{};        ///< `MSYSCON`
};

/// The suite's own environment.
TerminfoEnvironment read_terminfo_environment();

/// The directories searched, in order: `TERMINFO`; then the entries of `TERMINFO_DIRS` (an
/// empty entry standing for "/usr/share/terminfo"), or without it "{home}/.terminfo",
/// "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo" and "/boot/system/data/terminfo".
std::vector<std::string> terminfo_search_directories(const TerminfoEnvironment& environment);

/// Whether `name` can only name a file inside a search directory: not empty, and without
/// "/", "\", ":", NUL or "..". Other names find no description.
bool is_safe_terminal_name(std::string_view name);

/// The description that comes with no file: what mintty under MSYS offers.
TerminfoDescription mintty_description();

/// The description that stands in when colour is forced and no other is found: the 8 colours
/// of ANSI terminals.
TerminfoDescription ansi_description();

/// The description for `TERM`: the first candidate file that exists in the search
/// directories, read and parsed; when there is none or it cannot be used, the mintty
/// description if `MSYSCON` is "mintty.exe". Nothing when `TERM` is absent.
std::optional<TerminfoDescription> find_terminfo_description(
    const TerminfoEnvironment& environment);

}  // namespace caserun
