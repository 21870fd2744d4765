#pragma once
// The steps of a run as the run loop hands them on: to the report first, then to each listener
// (a JUnit file's recorder, say), on the run loop's thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"

namespace caserun {

/// Receives the steps of a run on the run loop's thread; an error ends the run with it.
class RunEventSink {
  public:
    virtual ~RunEventSink() = default;
    virtual PlatformResult<void> filtered_out(std::uint64_t count) = 0;
    virtual PlatformResult<void> run_start(std::uint64_t count,
                                           std::optional<std::uint64_t> seed) = 0;
    virtual PlatformResult<void> case_start(const CaseDescriptor& descriptor) = 0;
    virtual PlatformResult<void> case_slow(const CaseDescriptor& descriptor) = 0;
    virtual PlatformResult<void> case_result(CompletedCase completed) = 0;
};

/// Hands every step to the report, then to each listener in the order they were added; the
/// first error stops the step there. A listener sees a result only after the report has
/// shown it.
class RunEventFanOut final : public RunEventSink {
  public:
    explicit RunEventFanOut(RunEventSink& report) : report_(report) {}

    /// `listener` must outlive the fan-out.
    void add_listener(RunEventSink& listener) { listeners_.push_back(&listener); }
    bool has_listeners() const { return !listeners_.empty(); }

    PlatformResult<void> filtered_out(std::uint64_t count) override;
    PlatformResult<void> run_start(std::uint64_t count, std::optional<std::uint64_t> seed) override;
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override;
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override;
    PlatformResult<void> case_result(CompletedCase completed) override;

  private:
    RunEventSink& report_;
    std::vector<RunEventSink*> listeners_;
};

}  // namespace caserun
