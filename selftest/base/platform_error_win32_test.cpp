// Windows error codes: their kinds and the system's text for them.

#include <gtest/gtest.h>

#include <ostream>

#include "base/platform_error.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

struct KindCase {
    const char* label;
    std::int32_t code;
    ErrorKind kind;
};

// Failure output shows this label in place of the row's raw bytes.
void PrintTo(const KindCase& row, std::ostream* out) {
    *out << row.label;
}

class WindowsErrorKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(WindowsErrorKinds, FollowTheCode) {
    EXPECT_EQ(PlatformError::from_os_code(GetParam().code).kind(), GetParam().kind);
}

// Several codes fold into one kind: 2, 3, 15, 53 and 67 all give NotFound, and both 80 and 183
// give AlreadyExists. Code 193 has no kind of its own and falls through to Uncategorized.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsErrorKinds,
    ::testing::Values(KindCase{"file_not_found", 2, ErrorKind::NotFound},
                      KindCase{"path_not_found", 3, ErrorKind::NotFound},
                      KindCase{"invalid_drive", 15, ErrorKind::NotFound},
                      KindCase{"bad_net_path", 53, ErrorKind::NotFound},
                      KindCase{"bad_net_name", 67, ErrorKind::NotFound},
                      KindCase{"access_denied", 5, ErrorKind::PermissionDenied},
                      KindCase{"file_exists", 80, ErrorKind::AlreadyExists},
                      KindCase{"already_exists", 183, ErrorKind::AlreadyExists},
                      KindCase{"invalid_parameter", 87, ErrorKind::InvalidInput},
                      KindCase{"bad_exe_format", 193, ErrorKind::Uncategorized}),
    ByLabel());

// The system text arrives without the line end FormatMessageW puts after it.
TEST(WindowsErrorText, IsTheSystemMessageWithoutItsLineEnd) {
    const PlatformError error = PlatformError::from_os_code(2);
    EXPECT_FALSE(error.message().empty());
    // Both characters are checked because the system ends its text with CR LF, and stripping only
    // the LF would leave the CR behind.
    EXPECT_NE(error.message().back(), '\n');
    EXPECT_NE(error.message().back(), '\r');
    // The expected text is built from the error's own message, since Windows words it in the
    // system's language; only the surrounding format is fixed here.
    EXPECT_EQ(error.debug_text(),
              "Os { code: 2, kind: NotFound, message: \"" + error.message() + "\" }");
    EXPECT_EQ(error.display_text(), error.message() + " (os error 2)");
}

}  // namespace
}  // namespace caserun::testing
