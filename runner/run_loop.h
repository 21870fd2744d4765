#pragma once
// The run itself: numbering, seed, shuffling, and the serial or the parallel loop, handing
// every step to a sink (the report, in a real run).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"
#include "runner/run_config.h"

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

/// Runs `selected` (shuffled in place when the run has a seed) with `workers` cases at a time
/// (1: one after another) out of `registered` cases in the table. The descriptors of the
/// results point into `selected`, which must outlive their use.
PlatformResult<void> run_selected_cases(const RunConfig& config,
                                        std::vector<CaseDescriptor>& selected,
                                        std::size_t registered, std::size_t workers,
                                        RunEventSink& sink);

}  // namespace caserun
