/*
 * Formats results and listed entries as text lines and writes them to the log, passing the first
 * write error back to the caller. A run uses `write_result`, a listing `write_entry`, on a file
 * that `create` has opened.
 */
#include "runner/report/log_file.h"

#include "runner/report/duration_text.h"

namespace caserun {

std::string log_result_text(const CaseResult& result) {
    switch (result.kind) {
        case CaseResult::Kind::ok:
            return "ok";
        case CaseResult::Kind::failed:
            return "failed";
        case CaseResult::Kind::failed_with_message:
            return "failed: " + result.message;
        case CaseResult::Kind::ignored:
            return "ignored";
        case CaseResult::Kind::failed_time_limit:
            return "failed (time limit exceeded)";
    }
    // Reached only by a kind outside the cases above, which is logged as a plain failure.
    return "failed";
}

PlatformResult<std::unique_ptr<LogFile>> LogFile::create(const std::string& path) {
    PlatformResult<OutputFile> file = OutputFile::create(path);
    if (!file)
        return err(std::move(file).error());
    return std::unique_ptr<LogFile>(new LogFile(std::move(file).value()));
}

PlatformResult<void> LogFile::write_result(const CaseDescriptor& descriptor,
                                           const CaseResult& result,
                                           std::optional<std::chrono::nanoseconds> exec_time) {
    // A failed write ends the line early, so the log can hold a result without its time or
    // newline.
    if (auto written = write(log_result_text(result) + " " + std::string(descriptor.name));
        !written) {
        return written;
    }
    if (exec_time) {
        if (auto written = write(" <" + fixed_seconds_text(*exec_time, 3) + ">"); !written) {
            return written;
        }
    }
    return write("\n");
}

PlatformResult<void> LogFile::write_entry(const CaseDescriptor& descriptor) {
    return write("test " + std::string(descriptor.name) + "\n");
}

}  // namespace caserun
