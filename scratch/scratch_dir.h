#pragma once
// Private, uniquely named directories under the system temporary directory, removed with
// their contents when their owner ends.

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "base/platform_error.h"
#include "scratch/home_tree.h"

namespace caserun {

/// A platform error, optionally wrapped with the path it concerns.
class PathError {
  public:
    /// `error`, wrapped with `path` when one is given.
    PathError(PlatformError error, std::optional<std::string> path)
        : error_(std::move(error)), path_(std::move(path)) {}

    /// The error of a `make_scratch_dir` call whose every attempt met an existing entry:
    /// kind `AlreadyExists`, "too many temporary files exist", wrapped with `base`.
    static PathError too_many_attempts(std::string base);

    /// The kind of the wrapped error.
    ErrorKind kind() const { return error_.kind(); }
    /// The wrapped error.
    const PlatformError& inner() const { return error_; }
    /// The path the error concerns, when one is attached.
    const std::optional<std::string>& path() const { return path_; }

    /// `Custom { kind: K, error: PathError { path: "..", err: <inner debug> } }`, or the inner
    /// debug text when no path is attached.
    std::string debug_text() const;
    /// "<inner display> at path <path debug>", or the inner display text without a path.
    std::string display_text() const;

  private:
    PathError(PlatformError error, std::optional<std::string> path, bool custom_message)
        : error_(std::move(error)), path_(std::move(path)), custom_message_(custom_message) {}

    PlatformError error_;
    std::optional<std::string> path_;
    // The inner error is a kind with a message of its own (`Custom { kind, error: ".." }`)
    // rather than an operating-system or fixed-message error.
    bool custom_message_ = false;
};

/// Owner of one scratch directory.
class ScratchDir {
  public:
    /// Takes ownership of the directory at the absolute `path`.
    explicit ScratchDir(std::string path) : path_(std::move(path)) {}
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    /// Takes over `other`'s directory; `other` then owns none.
    ScratchDir(ScratchDir&& other) noexcept;
    /// Removes the directory owned so far, then takes over `other`'s.
    ScratchDir& operator=(ScratchDir&& other) noexcept;
    /// Removes the directory and everything in it, following no link; never fails. When the
    /// owner ends because its case is failing (an abort passes through) and an evidence folder
    /// is asked for, the directory is moved there instead (`keep_as_evidence`).
    ~ScratchDir();

    /// The directory's absolute path; empty once moved from.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    // How many exceptions were in flight when this owner was made: more at its end means that
    // the case is aborting.
    int exceptions_at_start_ = std::uncaught_exceptions();
};

/// Where scratch directories are made: the test's own temporary folder when an engine names one
/// (`TEST_TMPDIR`, set and not empty; made absolute), else the system temporary directory.
PlatformResult<std::string> scratch_base_dir();

/// Creates a new, empty directory ".tmpXXXXXX" directly under `scratch_base_dir()` (POSIX
/// mode 0700), trying up to 65536 names.
Result<ScratchDir, PathError> make_scratch_dir();

}  // namespace caserun
