#pragma once
// Reading the cases file, so that tests derive the locations of its steps from its layout.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch/file_ops.h"
#include "support/test_paths.h"

namespace caserun::testing {

inline std::vector<std::string> cases_file_lines() {
    std::ifstream file(join_path(join_path(source_dir(), "tests"), "new_alarm_intake.cpp"),
                       std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

/// "line:column" of the call that begins with `anchor` (a function name and the start of its
/// arguments), the first one after the line that declares case `within` (empty: from the top):
/// the column of the call's opening parenthesis, where the compiler places a call.
inline std::string location_of(const std::string& within, const std::string& anchor) {
    const std::vector<std::string> lines = cases_file_lines();
    bool inside = within.empty();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!inside) {
            inside = lines[i].find("CASERUN_TEST(" + within + ")") == 0;
            continue;
        }
        const std::size_t at = lines[i].find(anchor);
        if (at != std::string::npos) {
            const std::size_t parenthesis = lines[i].find('(', at);
            return std::to_string(i + 1) + ":" + std::to_string(parenthesis + 1);
        }
    }
    ADD_FAILURE() << "no " << anchor << " after " << within << " in the cases file";
    return "";
}

}  // namespace caserun::testing
