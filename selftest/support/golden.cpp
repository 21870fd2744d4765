/*
 * Compares a test's whole output with a stored text file, or rewrites that file when the collect
 * variable is set. Both public matchers go through one comparison routine, which takes the output
 * in two forms: as produced, for comparing, and as the file keeps it, for writing. Path separators
 * are mapped inside source locations alone, so a slash elsewhere in the output still counts as a
 * difference. The mode is read from the environment at each comparison, and no state is kept
 * between calls.
 */
#include "selftest/support/golden.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>

#include "base/debug_text.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {
namespace {

// The value must be exactly "1"; an empty value, "0" or "true" leaves comparisons in their normal
// mode.
bool collecting() {
    const std::optional<std::string> value = process_env(golden_collect_variable);
    return value && *value == "1";
}

std::optional<std::string> read_file(const std::string& path) {
    // Binary mode keeps line endings untranslated on Windows, so the sizes and bytes compared are
    // those on disk.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set the bad bit, so an empty file yields an empty
    // string, while a read error yields nothing.
    if (file.bad())
        return std::nullopt;
    return content;
}

bool write_file(const std::string& path, std::string_view content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so the check below also sees a failure of the last write. A
    // failed open leaves the stream failed too, and is reported the same way.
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
    // Without a further line feed the count is far too large, and substr cuts it at the end of the
    // text.
    return text.substr(start, text.find('\n', start) - start);
}

std::string shown_line(const std::optional<std::string_view>& line) {
    return line ? debug_string(*line) : std::string("(no such line)");
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number of digits at `at` in `text`.
std::size_t digits_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end - at;
}

bool is_path_character(char c) {
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == '\\';
}

// `text` with `from` replaced by `to` in the path of every source location: a run of path
// characters ending in ".cpp" or ".h", then ":<line>:<column>".
std::string with_location_separators(std::string_view text, char from, char to) {
    std::string mapped(text);
    for (const std::string_view extension : {std::string_view(".cpp:"), std::string_view(".h:")}) {
        // One character replaces one character, so the text keeps its length and the offsets found
        // here stay valid while it is edited.
        for (std::size_t at = mapped.find(extension); at != std::string::npos;
             at = mapped.find(extension, at + 1)) {
            const std::size_t line = at + extension.size();
            const std::size_t line_digits = digits_at(mapped, line);
            // In "a/b.cpp:41:18" the extension is at 3, the line number at 8 with two digits, the
            // second colon at 10 and the column at 11. The bounds test must come before the
            // indexing, since the text may end right after the line number.
            if (line_digits == 0 || line + line_digits >= mapped.size() ||
                mapped[line + line_digits] != ':' ||
                digits_at(mapped, line + line_digits + 1) == 0) {
                continue;
            }
            // Walks back from the extension's dot to the first character that cannot be in a path.
            // A space, a quote or the colon of a drive letter ends the walk, so text before it is
            // untouched.
            for (std::size_t i = at; i > 0 && is_path_character(mapped[i - 1]); --i) {
                if (mapped[i - 1] == from)
                    mapped[i - 1] = to;
            }
        }
    }
    return mapped;
}

}  // namespace

std::string golden_path(std::string_view name) {
    return join(join(join(source_dir(), "selftest"), "golden"), std::string(name) + ".txt");
}

std::string with_platform_separators(std::string_view text) {
    return with_location_separators(text, '/', source_separator());
}

std::string with_golden_separators(std::string_view text) {
    return with_location_separators(text, source_separator(), '/');
}

// Returns the bytes as stored, with no separator mapping. The failure is not fatal: the calling
// test goes on with an empty string.
std::string golden_text(std::string_view name) {
    const std::string path = golden_path(name);
    std::optional<std::string> content = read_file(path);
    if (!content) {
        ADD_FAILURE() << "golden file " << path << " cannot be read";
        return {};
    }
    return *std::move(content);
}

namespace {

// `actual` against golden file `name` as `expected_of` shows the file's bytes on this platform;
// collecting writes `collected` (the actual bytes in the file's form).
template <class Shown>
::testing::AssertionResult compare_with_golden(std::string_view name, std::string_view actual,
                                               std::string_view collected, Shown expected_of) {
    const std::string path = golden_path(name);
    std::optional<std::string> expected = read_file(path);
    // From here on the expected text is in the form of the actual output, so sizes, bytes and line
    // numbers can be compared directly.
    if (expected)
        expected = expected_of(*expected);
    // Handled before the missing-file check, so that collecting can create a file that does not
    // exist yet. A file that already matches is not rewritten.
    if (collecting()) {
        if (expected && *expected == actual)
            return ::testing::AssertionSuccess();
        if (!write_file(path, collected))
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

}  // namespace

::testing::AssertionResult matches_golden(std::string_view name, std::string_view actual) {
    // The mapped copy is a temporary that lives until the call returns, so the view of it stays
    // valid throughout.
    return compare_with_golden(
        name, actual, with_golden_separators(actual),
        [](std::string_view text) { return with_platform_separators(text); });
}

::testing::AssertionResult matches_platform_golden(std::string_view name, std::string_view actual) {
    // The tag becomes part of the name: "report" reads report.posix.txt on POSIX. The same bytes
    // serve for comparing and writing.
    return compare_with_golden(std::string(name) + "." + std::string(golden_platform_tag()), actual,
                               actual, [](std::string_view text) { return std::string(text); });
}

}  // namespace caserun::testing
