/*
 * Turns the environment into a terminal description. The variables are gathered in one value, and
 * the later steps look only at it and at the file system. The terminal name is checked before
 * paths are built from it; the directories are then probed in order until a candidate exists, and
 * its bytes go to parse_terminfo. A file that exists but cannot be used ends the search, which
 * leaves only the built-in mintty description.
 */
#include "runner/terminal/terminfo_search.h"

#include "base/environment.h"
#include "base/path_text.h"
#include "runner/terminal/terminfo_platform.h"

namespace caserun {
namespace {

constexpr std::string_view system_database = "/usr/share/terminfo";

// Two lower-case digits, high half first: 'x' is 0x78 and gives "78".
std::string hex_of(unsigned char byte) {
    const char* digits = "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 0xF]};
}

// The file at the first candidate path that exists; nothing when it cannot be used, and no
// further candidate is tried then.
std::optional<TerminfoDescription> search_file(const std::vector<std::string>& directories,
                                               const std::string& name) {
    // `front` needs a non-empty name, which is_safe_terminal_name has ensured before the call.
    std::string first(1, name.front());
    std::string hex = hex_of(static_cast<unsigned char>(name.front()));
    for (const std::string& directory : directories) {
        if (!is_existing_directory(directory))
            continue;
        // For "xterm" this tries x/xterm and then 78/xterm under the directory, since databases
        // use either layout.
        for (const std::string* level : {&first, &hex}) {
            CandidateFile candidate = read_candidate_file(
                join_path(join_path(directory, *level), name), terminfo_file_limit);
            if (candidate.state == CandidateState::missing)
                continue;
            if (candidate.state == CandidateState::unreadable)
                return std::nullopt;
            return parse_terminfo(candidate.bytes);
        }
    }
    return std::nullopt;
}

}  // namespace

TerminfoEnvironment read_terminfo_environment() {
    // Positional: the order must follow the fields of the struct, and as they share one type a
    // swap would still compile.
    return {get_env_text("TERM"), get_env_text("TERMINFO"), get_env_text("TERMINFO_DIRS"),
            terminfo_home_directory(), get_env_text("MSYSCON")};
}

std::vector<std::string> terminfo_search_directories(const TerminfoEnvironment& environment) {
    std::vector<std::string> directories;
    if (environment.terminfo)
        directories.push_back(*environment.terminfo);
    if (environment.terminfo_dirs) {
        std::string_view entries = *environment.terminfo_dirs;
        // ":/opt/ti" gives /usr/share/terminfo and then /opt/ti; a variable that is set but empty
        // gives the system directory alone. At the last entry `colon` is npos, so substr takes all
        // that is left.
        while (true) {
            std::size_t colon = entries.find(':');
            std::string_view entry = entries.substr(0, colon);
            directories.emplace_back(entry.empty() ? system_database : entry);
            if (colon == std::string_view::npos)
                break;
            entries.remove_prefix(colon + 1);
        }
        return directories;
    }
    if (environment.home)
        directories.push_back(join_path(*environment.home, ".terminfo"));
    for (std::string_view directory :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
        directories.emplace_back(directory);
    }
    return directories;
}

bool is_safe_terminal_name(std::string_view name) {
    // The explicit length 4 keeps the NUL in the set; a view made from the bare literal would end
    // before it.
    return !name.empty() && name.find_first_of(std::string_view("/\\:\0", 4)) == name.npos &&
           name.find("..") == name.npos;
}

TerminfoDescription mintty_description() {
    TerminfoDescription description;
    description.names = {"cygwin"};
    description.numbers.emplace("colors", 8);
    description.strings.emplace("sgr0", "\x1b[0m");
    description.strings.emplace("bold", "\x1b[1m");
    // %p1 pushes the colour number and %d prints it: colour 1 gives ESC[31m.
    description.strings.emplace("setaf", "\x1b[3%p1%dm");
    description.strings.emplace("setab", "\x1b[4%p1%dm");
    return description;
}

// find_terminfo_description does not fall back to this one; its caller has to choose it.
TerminfoDescription ansi_description() {
    TerminfoDescription description;
    description.names = {"ansi"};
    description.numbers.emplace("colors", 8);
    description.strings.emplace("sgr0", "\x1b[0m");
    description.strings.emplace("setaf", "\x1b[3%p1%dm");
    description.strings.emplace("setab", "\x1b[4%p1%dm");
    return description;
}

std::optional<TerminfoDescription> find_terminfo_description(
    const TerminfoEnvironment& environment) {
    if (!environment.term)
        return std::nullopt;
    if (is_safe_terminal_name(*environment.term)) {
        auto found = search_file(terminfo_search_directories(environment), *environment.term);
        if (found)
            return found;
    }
    // Also reached after a refused name or an unusable file. An absent MSYSCON compares unequal to
    // the text.
    if (environment.msyscon == "mintty.exe")
        return mintty_description();
    return std::nullopt;
}

}  // namespace caserun
