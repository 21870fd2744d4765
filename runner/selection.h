#pragma once
// Which registered cases a run or a listing takes, in table order.

#include <span>
#include <string_view>
#include <vector>

#include "runner/case_descriptor.h"
#include "runner/run_config.h"

namespace caserun {

/// Whether `pattern` selects `name`: the whole name when `exact`, else any contiguous part of
/// it (so an empty pattern matches every name unless `exact`). Bytes compare case-sensitively.
bool pattern_matches(std::string_view pattern, std::string_view name, bool exact);

/// The cases `config` selects (filters, then skip patterns, then should-panic exclusion, then
/// the ignored mode, which may clear `ignore`), in the order of `cases`; of those, only the
/// shard's part when the configuration has a shard.
std::vector<CaseDescriptor> select_cases(const RunConfig& config,
                                         std::span<const CaseDescriptor> cases);

}  // namespace caserun
