#pragma once
// Whether a run's console report uses colour.

#include "runner/run_config.h"

namespace caserun {

/// "always": on; "never": off; "auto": on when output is not left uncaptured and standard
/// output is a terminal (`stdout_terminal`). Listings never ask.
bool colour_flag(const RunConfig& config, bool stdout_terminal);

}  // namespace caserun
