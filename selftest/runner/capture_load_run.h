#pragma once
// Capture isolation under load: three hundred cases on sixteen workers, each printing its own
// name from its case thread (both sides) and from two threads it started. Every line shows up
// in its own case's output, in the order its writer printed it, and nowhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/helpers/capture_load/load_printing.h"
#include "selftest/runner/sample_suite_run.h"

namespace caserun::testing {
namespace capture_load_check {

inline constexpr int load_case_count = 300;

inline std::string load_case_name(int index) {
    std::string digits = std::to_string(index);
    return "load_case_" + std::string(3 - digits.size(), '0') + digits;
}

inline std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line + "\n");
    return lines;
}

// What one case must have captured, writer by writer.
inline std::map<std::string, std::vector<std::string>> expected_writers(const std::string& name) {
    std::map<std::string, std::vector<std::string>> writers;
    std::vector<std::string> names = {"out", "err"};
    for (int t = 0; t < capture_load::threads_per_case; ++t)
        names.push_back("thread" + std::to_string(t));
    for (const std::string& writer : names) {
        for (int i = 0; i < capture_load::lines_per_writer; ++i) {
            writers[writer].push_back(capture_load::load_line(name, writer, i));
        }
    }
    return writers;
}

}  // namespace capture_load_check

/// Runs the load suite and checks every case's captured lines.
inline void expect_isolated_capture_under_load() {
    using namespace capture_load_check;
    const SuiteRun run = run_suite("capture_load", {"--test-threads", "16", "--show-output"});
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.err, "");

    const std::string opening = "\nrunning " + std::to_string(load_case_count) + " tests\n";
    ASSERT_TRUE(run.out.starts_with(opening)) << run.out.substr(0, 200);
    const std::string sections_start = "\nsuccesses:\n\n";
    const std::size_t sections_at = run.out.find(sections_start);
    ASSERT_NE(sections_at, std::string::npos);
    const std::size_t list_at =
        run.out.find("\nsuccesses:\n    ", sections_at + sections_start.size());
    ASSERT_NE(list_at, std::string::npos);

    std::set<std::string> all_names;
    for (int i = 0; i < load_case_count; ++i)
        all_names.insert(load_case_name(i));

    // The result lines come in completion order: the same set, each once.
    std::vector<std::string> results =
        lines_of(std::string_view(run.out).substr(opening.size(), sections_at - opening.size()));
    std::vector<std::string> expected_results;
    for (const std::string& name : all_names)
        expected_results.push_back("test " + name + " ... ok\n");
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, expected_results);

    // Each section: "---- <name> stdout ----", the captured lines, an empty line.
    std::map<std::string, std::vector<std::string>> sections;
    std::string current;
    for (const std::string& line : lines_of(std::string_view(run.out).substr(
             sections_at + sections_start.size(), list_at - sections_at - sections_start.size()))) {
        if (line.starts_with("---- ") && line.ends_with(" stdout ----\n")) {
            current = line.substr(5, line.size() - 5 - std::string(" stdout ----\n").size());
            EXPECT_EQ(sections.count(current), 0u) << current << " shown twice";
            sections[current];
        } else if (line != "\n") {
            sections[current].push_back(line);
        }
    }
    ASSERT_EQ(sections.size(), all_names.size());
    for (const std::string& name : all_names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sections.count(name), 1u);
        std::map<std::string, std::vector<std::string>> writers;
        for (const std::string& line : sections[name]) {
            const std::size_t blank = line.find(' ');
            const std::size_t second = line.find(' ', blank + 1);
            const std::string owner = line.substr(0, blank);
            EXPECT_EQ(owner, name) << "a line of another case: " << line;
            writers[line.substr(blank + 1, second - blank - 1)].push_back(line);
        }
        EXPECT_EQ(writers, expected_writers(name));
    }

    std::string list = "\nsuccesses:\n";
    for (const std::string& name : all_names)
        list += "    " + name + "\n";
    EXPECT_EQ(run.out.substr(list_at), list + summary(true, load_case_count, 0, 0, 0));
}

}  // namespace caserun::testing
