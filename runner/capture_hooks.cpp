#include "runner/capture_hooks.h"

#include <source_location>
#include <string>

#include "base/case_abort.h"
#include "base/write_all.h"
#include "runner/abort_report.h"
#include "runner/output_capture.h"
#include "runner/this_process.h"

namespace caserun {
namespace {

struct AbortCause {
    std::string message;
    std::source_location where;
};

// The exception that led here, if any; without a throw site of its own, a report names the
// hook as the place.
AbortCause current_cause() {
    const std::exception_ptr active = std::current_exception();
    if (!active) {
        return {"the process was ended without an active exception",
                std::source_location::current()};
    }
    try {
        std::rethrow_exception(active);
    } catch (const CaseAbort& abort) {
        return {abort.message.text(), abort.where};
    } catch (const std::exception& error) {
        return {error.what(), std::source_location::current()};
    } catch (...) {
        return {"the process was ended by an exception that is not a std::exception",
                std::source_location::current()};
    }
}

[[noreturn]] void abort_hook() {
    // Never unlocked: nothing any other thread prints may follow or split what comes now.
    std_stream_lock(StdStream::error).lock();
    std_stream_lock(StdStream::output).lock();
    if (const std::shared_ptr<CaptureBuffer> capture = exchange_current_capture(nullptr)) {
        if (const std::optional<std::string> bytes = capture->take_for_abort()) {
            (void)write_all_to_std_stream(StdStream::output, *bytes);
        }
    }
    const AbortCause cause = current_cause();
    write_abort_report_to_stderr_unlocked(cause.message, cause.where);
    exit_process_abnormally();
}

}  // namespace

CaptureHooks::CaptureHooks() : previous_(std::set_terminate(&abort_hook)) {
    set_capture_inheritance(true);
}

CaptureHooks::~CaptureHooks() {
    set_capture_inheritance(false);
    std::set_terminate(previous_);
}

}  // namespace caserun
