#pragma once
// The log file named on the command line: one line per result of a run, or per listed entry.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/output_file.h"
#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"

namespace caserun {

/// An open log file. Writes go straight to the file without buffering; the file is closed
/// when the object ends. Its handle is never inherited by a started tool.
class LogFile {
  public:
    /// Creates `path`, or truncates it to empty, for writing.
    static PlatformResult<std::unique_ptr<LogFile>> create(const std::string& path);
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    /// Closes the file; a close error is ignored, since nothing is left unwritten.
    ~LogFile() = default;

    /// "{result text} {name}[ <{t}>]\n", written in up to three pieces.
    PlatformResult<void> write_result(const CaseDescriptor& descriptor, const CaseResult& result,
                                      std::optional<std::chrono::nanoseconds> exec_time);
    /// "test {name}\n", a listed entry.
    PlatformResult<void> write_entry(const CaseDescriptor& descriptor);

  private:
    explicit LogFile(OutputFile file) : file_(std::move(file)) {}
    PlatformResult<void> write(std::string_view bytes) { return file_.write(bytes); }

    OutputFile file_;
};

/// The result text a log line starts with ("ok", "failed: {message}", ...).
std::string log_result_text(const CaseResult& result);

}  // namespace caserun
