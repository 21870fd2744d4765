/*
 * Resolves a golden name to a file under the source tree, then compares that file with the actual
 * output or, when collecting, rewrites it. The file is read first in both modes, so a collecting
 * run leaves a matching file untouched. The file helpers report failure by an empty optional or
 * false, and the public functions turn that into a test failure that names the path. The
 * environment variable is read anew at each comparison, so nothing is kept between calls.
 */
#include "support/golden.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/debug_text.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"

namespace caserun::testing {
namespace {

// Only the exact value "1" switches collecting on; an absent variable, an empty one or "true"
// leaves the comparison in force.
bool collecting() {
    const std::optional<std::string> value = process_env(golden_collect_variable);
    return value && *value == "1";
}

// An empty file gives an empty string, so nothing always means that opening or reading failed.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return content;
}

bool write_file(const std::string& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffered bytes, so a write error that appears only then still shows in
    // fail().
    file.close();
    return !file.fail();
}

// Line `number` (from 1) of `text` without its line feed, or nothing past the end.
std::optional<std::string_view> line_of(std::string_view text, std::size_t number) {
    std::size_t start = 0;
    for (std::size_t i = 1; i < number; ++i) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        start = end + 1;
    }
    if (start == text.size() && number > 1)
        return std::nullopt;
    // On a last line without a line feed find gives npos, and substr clamps the huge count to the
    // end.
    return text.substr(start, text.find('\n', start) - start);
}

std::string shown_line(const std::optional<std::string_view>& line) {
    return line ? debug_string(*line) : std::string("(no such line)");
}

}  // namespace

std::string golden_path(std::string_view name) {
    return join(join(join(source_dir(), "selftest"), "golden"), std::string(name) + ".txt");
}

std::string platform_golden(std::string_view name) {
    return std::string(name) + "." + std::string(golden_platform_tag());
}

std::string golden_text(std::string_view name) {
    const std::string path = golden_path(name);
    std::optional<std::string> content = read_file(path);
    if (!content) {
        // This failure does not stop the test, which goes on with an empty string.
        ADD_FAILURE() << "golden file " << path << " cannot be read";
        return {};
    }
    return *std::move(content);
}

::testing::AssertionResult matches_golden(std::string_view name, std::string_view actual) {
    const std::string path = golden_path(name);
    const std::optional<std::string> expected = read_file(path);
    if (collecting()) {
        if (expected && *expected == actual)
            return ::testing::AssertionSuccess();
        if (!write_file(path, actual))
            return ::testing::AssertionFailure() << "golden file " << path << " cannot be written";
        return ::testing::AssertionSuccess() << "collected " << path;
    }
    if (!expected) {
        return ::testing::AssertionFailure()
               << "golden file " << path << " cannot be read; run with " << golden_collect_variable
               << "=1 to write it";
    }
    if (*expected == actual)
        return ::testing::AssertionSuccess();
    // The first line that differs: the first line feed that is not common to both sides, plus
    // one.
    std::size_t common = 0;
    // Stops at the shorter side's end if one is a prefix of the other. With "a\nb" expected and
    // "a\nc" actual, common is 2 and holds one line feed, so line is 2.
    while (common < expected->size() && common < actual.size() &&
           (*expected)[common] == actual[common]) {
        ++common;
    }
    std::size_t line = 1;
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] == '\n')
            ++line;
    }
    return ::testing::AssertionFailure()
           << "output differs from golden file " << path << " (" << expected->size()
           << " bytes expected, " << actual.size() << " bytes actual); first difference in line "
           << line << ":\n  expected: " << shown_line(line_of(*expected, line))
           << "\n  actual:   " << shown_line(line_of(actual, line)) << "\n(run with "
           << golden_collect_variable << "=1 to write the actual output into the file)";
}

}  // namespace caserun::testing
