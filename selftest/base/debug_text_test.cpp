// The debug texts that failure messages are made of.

#include <gtest/gtest.h>

#include <ostream>

#include "base/debug_text.h"
#include "base/platform_error.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

struct DebugCase {
    const char* label;
    // A std::string rather than a C string, so that a row can carry a NUL byte.
    std::string text;
    std::string debug;
};

// GoogleTest finds this overload through the row's namespace and prints the label instead of
// dumping the row's bytes.
void PrintTo(const DebugCase& row, std::ostream* out) {
    *out << row.label;
}

class DebugString : public ::testing::TestWithParam<DebugCase> {};

TEST_P(DebugString, EscapesWhatCannotBeShownAsItIs) {
    EXPECT_EQ(debug_string(GetParam().text), GetParam().debug);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DebugString,
    ::testing::Values(
        DebugCase{"empty", "", "\"\""}, DebugCase{"plain", "vorn new-alarm", "\"vorn new-alarm\""},
        DebugCase{"windows_path", "C:\\Users\\a b\\x.exe", "\"C:\\\\Users\\\\a b\\\\x.exe\""},
        DebugCase{"quotes", "say \"hi\" 'there'", "\"say \\\"hi\\\" 'there'\""},
        DebugCase{"named_escapes", "\t\r\n", "\"\\t\\r\\n\""},
        DebugCase{"other_control_characters", std::string("\0\x01\x1b\x7f", 4),
                  "\"\\u{0}\\u{1}\\u{1b}\\u{7f}\""},
        DebugCase{"c1_control", "\xc2\x85", "\"\\u{85}\""},
        DebugCase{"combining_marks", "e\xcc\x81 \xe2\x83\x9d", "\"e\\u{301} \\u{20dd}\""},
        DebugCase{"combining_mark_first", "\xcc\x88x", "\"\\u{308}x\""},
        DebugCase{"format_characters",
                  "a\xe2\x80\x8b"
                  "b\xef\xbb\xbf",
                  "\"a\\u{200b}b\\u{feff}\""},
        DebugCase{"printable_non_ascii", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x94\x94",
                  "\"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x94\x94\""},
        DebugCase{"invalid_utf8",
                  "a\xff"
                  "b\xc3",
                  "\"a\\xFFb\\xC3\""},
        DebugCase{"unpaired_surrogate_from_windows", "\xed\xa0\x80", "\"\\u{d800}\""}),
    ByLabel());

TEST(DebugTexts, ExitStatusWrapsTheCodeTwice) {
    EXPECT_EQ(debug_exit_status(0), "ExitStatus(ExitStatus(0))");
    // The code is above the signed 32-bit maximum, so this also pins that it prints unsigned.
    EXPECT_EQ(debug_exit_status(3221225477u), "ExitStatus(ExitStatus(3221225477))");
}

TEST(DebugTexts, FixedMessageError) {
    const PlatformError error =
        PlatformError::fixed(ErrorKind::InvalidInput, "a \"quoted\"\nmessage");
    // Only the debug form quotes and escapes the message; the display form passes it through raw.
    EXPECT_EQ(error.debug_text(),
              "Error { kind: InvalidInput, message: \"a \\\"quoted\\\"\\nmessage\" }");
    EXPECT_EQ(error.display_text(), "a \"quoted\"\nmessage");
    EXPECT_EQ(error.os_code(), std::nullopt);
}

}  // namespace
}  // namespace caserun::testing
