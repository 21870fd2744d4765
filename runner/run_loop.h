#pragma once
// The run itself: numbering, seed, shuffling, and the serial or the parallel loop, handing
// every step to a sink (the report, in a real run).

#include <cstddef>
#include <vector>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/run_config.h"
#include "runner/run_events.h"

namespace caserun {

/// Runs `selected` (shuffled in place when the run has a seed) with `workers` cases at a time
/// (1: one after another) out of `registered` cases in the table. The descriptors of the
/// results point into `selected`, which must outlive their use.
PlatformResult<void> run_selected_cases(const RunConfig& config,
                                        std::vector<CaseDescriptor>& selected,
                                        std::size_t registered, std::size_t workers,
                                        RunEventSink& sink);

}  // namespace caserun
