#pragma once
// Where a call stands in a source file of the project, read from the file itself, so that a
// test that expects a report naming that call keeps passing when lines are added above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {

/// The lines of `file`, a path below the source root written with `/`.
inline std::vector<std::string> source_lines(const std::string& file) {
    std::string path = source_dir();
    for (std::size_t start = 0; start <= file.size();) {
        const std::size_t slash = std::min(file.find('/', start), file.size());
        path = join_path(path, file.substr(start, slash - start));
        start = slash + 1;
    }
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

/// "line:column" of the first call in `file` that begins with `anchor` (a function name and
/// the start of its arguments), after the first line that begins with `after` (empty: from
/// the top): the column of the call's opening parenthesis, where the compiler places a call.
inline std::string call_location(const std::string& file, const std::string& after,
                                 const std::string& anchor) {
    const std::vector<std::string> lines = source_lines(file);
    bool inside = after.empty();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!inside) {
            inside = lines[i].starts_with(after);
            continue;
        }
        const std::size_t at = lines[i].find(anchor);
        if (at != std::string::npos) {
            const std::size_t parenthesis = lines[i].find('(', at);
            return std::to_string(i + 1) + ":" + std::to_string(parenthesis + 1);
        }
    }
    ADD_FAILURE() << "no " << anchor << " after " << (after.empty() ? "the top" : after) << " in "
                  << file;
    return "";
}

/// The location a report names for the call in `file` that begins with `anchor`: the file
/// with the platform's separator, a line and a column ("launcher\run_captured.cpp:59:13").
inline std::string source_location(const std::string& file, const std::string& anchor) {
    return source_path_text(file) + ":" + call_location(file, "", anchor);
}

}  // namespace caserun::testing
