#pragma once
// Private, uniquely named directories under the system temporary directory, removed with
// their contents when their owner ends.

#include <string>

#include "launcher/platform_error.h"

namespace caserun {

/// A platform error, optionally wrapped with the path it concerns.
class PathError {
public:
    PathError(PlatformError error, std::optional<std::string> path)
        : error_(std::move(error)), path_(std::move(path)) {}

    ErrorKind kind() const { return error_.kind(); }
    const PlatformError& inner() const { return error_; }
    const std::optional<std::string>& path() const { return path_; }

    /// `Custom { kind: K, error: PathError { path: "..", err: <inner debug> } }`, the
    /// exhausted-attempts form, or the inner debug text when no path is attached.
    std::string debug_text() const;
    /// "<inner display> at path <path debug>"
    std::string display_text() const;

private:
    PlatformError error_;
    std::optional<std::string> path_;
};

/// Owner of one scratch directory.
class ScratchDir {
public:
    explicit ScratchDir(std::string path) : path_(std::move(path)) {}
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ScratchDir(ScratchDir&& other) noexcept;
    ScratchDir& operator=(ScratchDir&& other) noexcept;
    /// Removes the directory and everything in it, following no link; never fails.
    ~ScratchDir();

    /// The directory's absolute path.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Creates a new, empty directory ".tmpXXXXXX" under the system temporary directory.
Result<ScratchDir, PathError> make_scratch_dir();

/// Removes `path` and everything below it without following links; failures are ignored.
void remove_tree(const std::string& path);

}  // namespace caserun
