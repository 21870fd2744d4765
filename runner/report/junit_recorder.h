#pragma once
// The listener that fills a JUnit file as the run goes: every result, with the real time from
// its case's start.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "runner/report/junit_file.h"
#include "runner/run_events.h"
#include "runner/stopwatch.h"

namespace caserun {

class JunitRecorder final : public RunEventSink {
  public:
    /// Adds the results to `file`, which must outlive the recorder.
    explicit JunitRecorder(JunitFile& file) : file_(file) {}

    PlatformResult<void> filtered_out(std::uint64_t) override { return {}; }
    PlatformResult<void> run_start(std::uint64_t, std::optional<std::uint64_t>) override {
        return {};
    }
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override;
    PlatformResult<void> case_slow(const CaseDescriptor&) override { return {}; }
    PlatformResult<void> case_result(CompletedCase completed) override;

  private:
    JunitFile& file_;
    std::unordered_map<const CaseDescriptor*, Stopwatch> started_;
};

}  // namespace caserun
