// The suite's table: every case of the cases file, in byte order of names, with spans that
// point at each name where the cases file declares it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/case_descriptor.h"
#include "scratch/file_ops.h"
#include "selftest/support/test_paths.h"

// Checks the generated table of cases against a fixed list of names and against the text of the
// cases file, read from the source tree at run time. Walking the table yields pointers to
// descriptors, whose positions count lines and columns from 1. Adding or renaming a case means
// changing the list of names here as well.
extern const caserun::TestTable generated_test_table;

namespace {

// Opened in binary so that columns count bytes as they stand in the file; a carriage return would
// stay at the end of its line. A file that cannot be opened gives an empty list, which the caller
// must check for.
std::vector<std::string> cases_file_lines() {
    std::ifstream file(
        caserun::testing::join(caserun::testing::join(caserun::testing::source_dir(), "tests"),
                               "new_alarm_intake.cpp"),
        std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

TEST(TestTable, HoldsTheThreeCasesInByteOrderOfName) {
    std::vector<std::string> names;
    for (const caserun::CaseDescriptor* descriptor : generated_test_table) {
        names.emplace_back(descriptor->name);
    }
    // Comparing whole vectors catches a wrong order, a missing row and a duplicate at once.
    EXPECT_EQ(names, (std::vector<std::string>{"message_file_body_accepted",
                                               "positional_mangled_body_rejected",
                                               "stdin_body_accepted"}));
}

TEST(TestTable, EveryRowIsAPlainIntegrationCaseOfTheCasesFile) {
    // Relative to the source directory, not absolute.
    const std::string source_path = caserun::join_path("tests", "new_alarm_intake.cpp");
    for (const caserun::CaseDescriptor* descriptor : generated_test_table) {
        SCOPED_TRACE(std::string(descriptor->name));
        EXPECT_FALSE(descriptor->ignore);
        EXPECT_FALSE(descriptor->ignore_message.has_value());
        EXPECT_EQ(descriptor->source_path, source_path);
        EXPECT_EQ(descriptor->should_panic, caserun::ShouldPanic::none);
        EXPECT_EQ(descriptor->case_kind, caserun::CaseKind::integration);
        EXPECT_NE(descriptor->body, nullptr);
    }
}

TEST(TestTable, SpansPointAtEachNameInTheCasesFile) {
    const std::vector<std::string> lines = cases_file_lines();
    ASSERT_FALSE(lines.empty());
    for (const caserun::CaseDescriptor* descriptor : generated_test_table) {
        SCOPED_TRACE(std::string(descriptor->name));
        EXPECT_EQ(descriptor->end_line, descriptor->start_line);
        // The end column is one past the name: 19 bytes starting at column 6 end at column 25.
        // They are read from index 5, and index 24 must hold the closing parenthesis.
        EXPECT_EQ(descriptor->end_col - descriptor->start_col, descriptor->name.size());
        // These bounds must hold before the subtraction and indexing below, since a line number of
        // 0 or one past the end would read outside the vector.
        ASSERT_GE(descriptor->start_line, 1u);
        ASSERT_LE(descriptor->start_line, lines.size());
        const std::string& line = lines[descriptor->start_line - 1];
        ASSERT_GE(descriptor->start_col, 1u);
        const std::string at_span = line.substr(descriptor->start_col - 1, descriptor->name.size());
        EXPECT_EQ(at_span, descriptor->name);
        // The name is the whole identifier there, not the start of a longer one.
        const std::size_t after = descriptor->end_col - 1;
        ASSERT_LT(after, line.size());
        EXPECT_EQ(line[after], ')');
    }
}

}  // namespace
