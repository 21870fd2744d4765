// The alarm-intake cases against a tool double on Windows, where an exit code may use all 32
// bits.

#include <gtest/gtest.h>

#include "selftest/tests/cases_file.h"
#include "selftest/tests/intake_cases.h"

namespace caserun::testing {
namespace {

TEST_F(IntakeCases, ExitCodesAboveTwoToTheThirtyFirstAreShownUnsigned) {
    answer(3221225477u, "", "crashed\n");
    EXPECT_EQ(
        run_body(find_case("message_file_body_accepted").body),
        failure("expected success; status=ExitStatus(ExitStatus(3221225477)) stderr=crashed\n",
                location_of("message_file_body_accepted", "fail(\"expected success")));
}

}  // namespace
}  // namespace caserun::testing
