#pragma once
// The files the runner writes besides its standard streams (the log file, report files): one
// handle that is never inherited by a started tool, and the few file operations around it.
// Paths are UTF-8 (WTF-8 on Windows).

#include <cstdint>
#include <string>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// An open file for writing, without buffering; closed when the object ends (a close error is
/// then ignored, since nothing is left unwritten).
class OutputFile {
  public:
    /// Creates `path`, or truncates it to empty. Others may read and write it meanwhile.
    static PlatformResult<OutputFile> create(const std::string& path);
    /// Creates `path`, which must not exist yet (an `AlreadyExists` error when it does), so
    /// that it never writes through a link planted under the name. Others may only read it.
    static PlatformResult<OutputFile> create_exclusive(const std::string& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();

    /// Writes all of `bytes`.
    PlatformResult<void> write(std::string_view bytes);
    /// Closes the file; its error, if any (POSIX: an interrupted close counts as done). Nothing
    /// happens when the file is closed already.
    PlatformResult<void> close();

  private:
    explicit OutputFile(std::intptr_t native) : native_(native) {}

    /// A descriptor on POSIX, a `HANDLE` on Windows; -1 once closed.
    std::intptr_t native_ = -1;
};

/// Renames the file `from` onto `to`, replacing what is there.
PlatformResult<void> rename_onto(const std::string& from, const std::string& to);

/// Removes the file `path`; a missing file is no error.
PlatformResult<void> remove_file(const std::string& path);

}  // namespace caserun
