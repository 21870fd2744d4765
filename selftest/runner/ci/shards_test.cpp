// The split of the selected cases into shards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/ci/shards.h"

namespace caserun {
namespace {

std::vector<CaseDescriptor> numbered_cases(std::size_t count, std::vector<std::string>& names) {
    names.clear();
    // Numbering from 100 gives the names equal length for up to 900 cases, so their text order is
    // their list order. Numbers from 0 would put case_10 before case_9 and break the comparison
    // after the sort below.
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("case_" + std::to_string(100 + i));
    std::vector<CaseDescriptor> cases;
    for (const std::string& name : names) {
        CaseDescriptor descriptor;
        descriptor.name = name;
        cases.push_back(descriptor);
    }
    return cases;
}

TEST(KeepShard, EveryCaseInExactlyOneShardByPosition) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{50}}) {
        std::vector<std::string> names;
        const std::vector<CaseDescriptor> all = numbered_cases(count, names);
        for (std::uint64_t total = 1; total <= 5; ++total) {
            std::vector<std::string> seen;
            for (std::uint64_t index = 0; index < total; ++index) {
                // keep_shard cuts the list in place, so each index starts from a fresh copy.
                std::vector<CaseDescriptor> part = all;
                keep_shard(part, ShardSelection{total, index});
                for (std::size_t at = 0; at < part.size(); ++at) {
                    // The position in the whole list is `index + at * total`.
                    EXPECT_EQ(part[at].name, names[index + at * total]);
                    seen.emplace_back(part[at].name);
                }
            }
            // Shards interleave: 3 cases in 2 shards give 100, 102 and then 101. Once sorted, a
            // case lost or kept twice still differs from names.
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, names) << count << " cases, " << total << " shards";
        }
    }
}

}  // namespace
}  // namespace caserun
