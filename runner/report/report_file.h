#pragma once
// A report file that appears under its name only when it is complete: written under a
// temporary name in the same directory, then renamed onto its name. An interrupted run removes
// the temporary file before it ends; a run that is killed leaves at most the temporary file,
// never a cut-off document under the name consumers read.

#include <memory>
#include <string>
#include <string_view>

#include "base/output_file.h"
#include "base/platform_error.h"

namespace caserun {

class ReportFile {
  public:
    /// Creates the temporary file "<target>.<process id>.tmp" beside `target`, so that a
    /// target that cannot be written fails here, before the run; what stands at `target` stays
    /// until the complete document replaces it. The handle is never inherited by a started
    /// tool. Only for a regular file or a missing name (see `output_target`).
    static PlatformResult<std::unique_ptr<ReportFile>> create(const std::string& target);
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;
    /// Closes the file and removes the temporary file unless `commit` moved it.
    ~ReportFile();

    /// Appends `bytes` to the temporary file.
    PlatformResult<void> write(std::string_view bytes);
    /// Closes the temporary file and renames it onto the target, replacing what is there.
    PlatformResult<void> commit();

    /// For a process that is about to end by an interrupt: closes every report file not yet
    /// committed and removes its temporary file. Writing and committing block from then on,
    /// so that no file appears or is written after this, until the process ends.
    static void discard_all_unfinished();

  private:
    ReportFile(OutputFile file, std::string target, std::string temporary);
    void discard();

    OutputFile file_;
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace caserun
