// errno values: their kinds and the strerror text.

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

#include "base/platform_error.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

struct ErrnoCase {
    const char* label;
    // The raw errno value, from which the kind and the message are both derived.
    std::int32_t code;
    std::string debug_text;
};

void PrintTo(const ErrnoCase& row, std::ostream* out) {
    *out << row.label;
}

class ErrnoErrors : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoErrors, CarryCodeKindAndSystemText) {
    // One string comparison covers the code, the kind and the system's message together.
    EXPECT_EQ(PlatformError::from_os_code(GetParam().code).debug_text(), GetParam().debug_text);
}

// The symbols go in and Linux's numbers are expected back, such as 11 for EAGAIN; the messages are
// the English ones. EACCES and EPERM share the kind PermissionDenied, and only the code and
// message tell them apart. ENOEXEC shows that a code without a kind of its own becomes
// Uncategorized and still keeps its number and text.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrnoErrors,
    ::testing::Values(
        ErrnoCase{"not_found", ENOENT,
                  "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
        ErrnoCase{"access", EACCES,
                  "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"},
        ErrnoCase{"permission", EPERM,
                  "Os { code: 1, kind: PermissionDenied, message: \"Operation not permitted\" }"},
        ErrnoCase{"exists", EEXIST,
                  "Os { code: 17, kind: AlreadyExists, message: \"File exists\" }"},
        ErrnoCase{"invalid", EINVAL,
                  "Os { code: 22, kind: InvalidInput, message: \"Invalid argument\" }"},
        ErrnoCase{
            "no_threads", EAGAIN,
            "Os { code: 11, kind: WouldBlock, message: \"Resource temporarily unavailable\" }"},
        ErrnoCase{"exec_format", ENOEXEC,
                  "Os { code: 8, kind: Uncategorized, message: \"Exec format error\" }"}),
    ByLabel());

// The parameterized tests run under the prefix Codes/, so this plain test forms a separate suite
// despite the shared name.
TEST(ErrnoErrors, DisplayTextNamesTheCode) {
    EXPECT_EQ(PlatformError::from_os_code(ENOENT).display_text(),
              "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace caserun::testing
