#pragma once
// The file-system side of the description search: one implementation per platform.

#include <cstddef>
#include <optional>
#include <string>

namespace caserun {

/// Whether `path` names an existing directory.
bool is_existing_directory(const std::string& path);

/// What became of one candidate file.
enum class CandidateState {
    missing,     ///< nothing exists at the path
    unreadable,  ///< something exists but is not a readable regular file of at most the limit
    read,        ///< the bytes were read
};

/// A candidate's state, and its bytes when they were read.
struct CandidateFile {
    CandidateState state = CandidateState::missing;
    std::string bytes;
};

/// Reads the candidate at `path` when it is a regular file of at most `limit` bytes. It never
/// waits: pipes and devices are refused before any read, and no more than `limit` + 1 bytes
/// are ever read, so a file that grows meanwhile is refused too.
CandidateFile read_candidate_file(const std::string& path, std::size_t limit);

/// The user's home directory for the ".terminfo" search directory: `HOME` on POSIX; `HOME`,
/// else `USERPROFILE` on Windows. Empty values count as absent.
std::optional<std::string> terminfo_home_directory();

}  // namespace caserun
