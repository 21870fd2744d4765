#pragma once
// The process-wide hooks of a run that captures output.

#include <exception>

namespace caserun {

/// While alive, the abort hook and the thread-start hook are installed. The abort hook runs
/// when a failure cannot be caught (`std::terminate`): it takes the standard error lock, then
/// the standard output lock, for good; writes the failing thread's captured output to standard
/// output; writes the abort report to standard error; and ends the process abnormally. The
/// thread-start hook lets threads that cases start share their capture.
class CaptureHooks {
  public:
    CaptureHooks();
    ~CaptureHooks();
    CaptureHooks(const CaptureHooks&) = delete;
    CaptureHooks& operator=(const CaptureHooks&) = delete;

  private:
    std::terminate_handler previous_;
};

}  // namespace caserun
