/*
 * Filters a case list in place by position, so shards given the same list and total never overlap.
 */
#include "runner/ci/shards.h"

namespace caserun {

void keep_shard(std::vector<CaseDescriptor>& selected, const ShardSelection& shard) {
    std::size_t kept = 0;
    for (std::size_t position = 0; position < selected.size(); ++position) {
        // With total 3 and index 1, positions 1, 4 and 7 stay. `kept` never passes `position`, so
        // no unread case is overwritten.
        if (position % shard.total == shard.index)
            selected[kept++] = selected[position];
    }
    selected.resize(kept);
}

}  // namespace caserun
