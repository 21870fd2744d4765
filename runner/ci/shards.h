#pragma once
// One machine's part of a suite split across several.

#include <vector>

#include "runner/case_descriptor.h"
#include "runner/run_config.h"

namespace caserun {

/// Keeps the cases of `selected` whose position in it, counted from 0, leaves `shard.index`
/// when divided by `shard.total`; the order stays.
void keep_shard(std::vector<CaseDescriptor>& selected, const ShardSelection& shard);

}  // namespace caserun
