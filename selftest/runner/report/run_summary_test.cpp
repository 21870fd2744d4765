// A report section's output blocks: the same bytes as the decoded captures, streamed in pieces
// of bounded size rather than built whole.

#include "runner/report/run_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "selftest/support/recording_writer.h"

namespace caserun::testing {
namespace {

TEST(RunSummary, SectionStreamsEachCaptureAsItsDecodedBytes) {
    CaseDescriptor first;
    first.name = "first";
    CaseDescriptor second;
    second.name = "second";
    const std::string long_valid(200 * 1024, 'v');
    const std::string captures[] = {
        "plain\n",
        "bad \xFF\xC0 then \xE2\x82\xAC and \xE2\x82",
        long_valid + "\xFF" + long_valid,
        std::string(1024 * 1024, '\xFF'),
        std::string(300 * 1024, '\x80') + "\xF0\x9F\x98\x80",
    };
    for (const std::string& capture : captures) {
        SCOPED_TRACE(capture.size());
        std::string record;
        std::vector<std::string> steps;
        RecordingWriter out(record, RecordingWriter::Options().recording_steps(steps));
        const std::vector<TalliedCase> entries = {{&first, capture}, {&second, ""}};
        ASSERT_TRUE(write_section(out, "failures", entries));
        EXPECT_EQ(record, "\nfailures:\n\n---- first stdout ----\n" + decode_utf8_lossy(capture) +
                              "\n\nfailures:\n    first\n    second\n");
        // Only a valid stretch of the capture itself may go out longer than the buffer.
        for (const std::string& step : steps)
            EXPECT_TRUE(step.size() <= 64 * 1024 || step == long_valid) << step.size();
    }
}

}  // namespace
}  // namespace caserun::testing
