/*
 * Builds the help text from a usage line, one entry for each option row not marked hidden, and a
 * fixed closing part. An entry has two columns: the option's names and value name on the left, and
 * the description, refilled to a limited width, on the right. Both columns are measured in
 * characters by the same function, so they stay aligned for text beyond ASCII. The code only
 * builds strings and leaves writing them to the caller.
 */
#include "runner/options/help_text.h"

#include <vector>

#include "base/utf8.h"

namespace caserun {

namespace {

// Appended as it stands, without refilling, so each line break here shows up in the output. The
// two literals around "will run" join into a single output line.
constexpr std::string_view fixed_text =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    `CASERUN_TEST(name)` - Declares a test case: a function that takes no\n"
    "                           arguments and passes by returning.\n"
    "    `CASERUN_BENCH(name, bencher)` - Declares a benchmark: a function that takes\n"
    "                                     one argument, the benchmark timing handle\n"
    "                                     (caserun::Bencher& bencher).\n"
    "    `CASERUN_TEST_SHOULD_PANIC(name)` - Declares a test case that passes only if\n"
    "                                        its body aborts. An expected text may be\n"
    "                                        given, which the failure message must\n"
    "                                        contain:\n"
    "                                        CASERUN_TEST_SHOULD_PANIC(name, \"text\").\n"
    "    `CASERUN_TEST_IGNORED(name, \"reason\")` - Declares a test case that is not\n"
    "                                             run in normal test runs.\n"
    "                                             Running with --ignored or --include-ignored will "
    "run\n"
    "                                             these tests.\n";

// Spelled out instead of calling `std::isspace`, which depends on the locale and must not be given
// a negative `char`. Bytes of multi-byte UTF-8 characters do not match.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Widths count characters, not bytes.
std::size_t width(std::string_view text) {
    std::size_t count = 0;
    // Moves on by the length of each decoded step, so a two-byte character adds one to the count.
    // The loop ends only because a step is longer than zero.
    for (std::size_t at = 0; at < text.size(); at += decode_utf8_step(text, at).length)
        ++count;
    return count;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The words are views into `line` and must not outlive the text behind it.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_space(line[at]))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !is_space(line[at]))
            ++at;
        // Blanks at the end of the line leave `start` at its end; this test keeps them from adding
        // an empty word.
        if (at > start)
            words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Greedy fill of each description line; a line without words gives no row.
std::vector<std::string> description_rows(std::string_view description) {
    std::vector<std::string> rows;
    std::string_view rest = trim(description);
    while (true) {
        const std::size_t end = rest.find('\n');
        // On the last line `end` is `npos`, and `substr` then takes all that is left.
        const std::vector<std::string_view> words = split_words(rest.substr(0, end));
        std::string row;
        std::size_t row_width = 0;
        for (const std::string_view word : words) {
            const std::size_t word_width = width(word);
            // The 1 stands for the space before the word. After a row of 50 characters a word of 3
            // still fits, making 54, while a word of 4 starts a new row. A word wider than the
            // limit is not split: it goes alone into an empty row.
            if (!row.empty() && row_width + 1 + word_width > help_description_width) {
                rows.push_back(std::move(row));
                // The content of a moved-from string is unspecified, so it is cleared before it is
                // filled again.
                row.clear();
                row_width = 0;
            }
            if (!row.empty()) {
                row += ' ';
                ++row_width;
            }
            row += word;
            row_width += word_width;
        }
        // Ends the row at each line break of the description, which keeps lists such as the values
        // of `--color` at one value per row.
        if (!row.empty())
            rows.push_back(std::move(row));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return rows;
}

// Builds the left column. A row with both names gives `-q, --quiet`, one without a short name
// gives `--list` moved four places to the right, and one without a long name gives `-Z
// unstable-options`.
std::string option_item(const OptionRow& row) {
    std::string item = "    ";
    if (!row.short_name.empty()) {
        item += '-';
        item += row.short_name;
        item += row.long_name.empty() ? " " : ", ";
    } else {
        // Some options have short names: keep the long names in one column.
        item += "    ";
    }
    if (!row.long_name.empty()) {
        item += "--";
        item += row.long_name;
        item += ' ';
    }
    if (row.kind != OptionKind::flag)
        item += row.value_name;
    return item;
}

}  // namespace

std::string help_item(const OptionRow& row) {
    const std::string indent(help_item_width, ' ');
    std::string out = option_item(row);
    const std::size_t item_width = width(out);
    // An item of exactly 24 characters counts as too long, since no blank would be left between
    // the columns. `-Z unstable-options` with its indent makes 23 and keeps its description beside
    // it; `--include-ignored` makes 26, so its description starts on the next line.
    if (item_width < help_item_width) {
        out.append(help_item_width - item_width, ' ');
    } else {
        out += '\n';
        out += indent;
    }
    const std::vector<std::string> rows = description_rows(row.description);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first row continues the line already begun; only later rows need a line break and
        // the indent.
        if (i > 0) {
            out += '\n';
            out += indent;
        }
        out += rows[i];
    }
    return out;
}

std::string help_text(std::optional<std::string_view> program_path) {
    std::string out = "Usage: ";
    out += program_path ? decode_utf8_lossy(*program_path) : std::string("...");
    out += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    for (const OptionRow& row : option_table()) {
        if (row.hidden)
            continue;
        out += help_item(row);
        out += '\n';
    }
    // The last entry has ended its own line, so these two line ends show as two empty lines.
    out += "\n\n";
    out += fixed_text;
    return out;
}

}  // namespace caserun
