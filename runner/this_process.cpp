/*
 * Brackets a run of the suite from start to end, and splits Windows command lines. Start-up
 * prepares the process and names the main thread before the entry runs. Returning from the entry
 * and calling exit_process both go through end_process_tree before the status is handed over. The
 * splitter touches no process state: it walks the line once with the index `at`.
 */
#include "runner/this_process.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/process_tree.h"
#include "runner/thread_name.h"

namespace caserun {

int platform_start(int argc, char** argv, void (*entry)()) {
    prepare_this_process(argc, argv);
    set_current_thread_name("main");
    entry();
    end_process_tree();
    return 0;
}

void exit_process(int status) {
    // The runner writes unbuffered; this is for anything a case left in the C streams.
    std::fflush(nullptr);
    end_process_tree();
    // _Exit need not flush the C streams, so the fflush has to come before it.
    std::_Exit(status);
}

namespace {

bool is_blank(wchar_t unit) {
    return unit == L' ' || unit == L'\t';
}

std::size_t skip_blanks(std::wstring_view line, std::size_t at) {
    while (at < line.size() && is_blank(line[at]))
        ++at;
    return at;
}

}  // namespace

std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    if (line.empty())
        return arguments;
    // The program name is a path, whose backslashes are separators: none of them escapes.
    std::size_t at = 0;
    if (line.front() == L'"') {
        const std::size_t end = line.find(L'"', 1);
        // For `"a b" c` the closing quote is at 4, so 3 units are taken and `at` becomes 5.
        // Without a closing quote the rest of the line is the name.
        arguments.emplace_back(line.substr(1, end == line.npos ? line.npos : end - 1));
        at = end == line.npos ? line.size() : end + 1;
    } else {
        const std::size_t end = line.find_first_of(L" \t");
        // A line that starts with a blank gives an empty program name here.
        arguments.emplace_back(line.substr(0, end));
        at = end == line.npos ? line.size() : end + 1;
    }
    at = skip_blanks(line, at);
    while (at < line.size()) {
        std::wstring argument;
        bool quoted = false;
        // `at` is on a non-blank unit here, so a lone pair of quotes still yields an argument, an
        // empty one.
        while (at < line.size() && (quoted || !is_blank(line[at]))) {
            const wchar_t unit = line[at];
            if (unit == L'\\') {
                const std::size_t run_end = line.find_first_not_of(L'\\', at);
                const std::size_t count = (run_end == line.npos ? line.size() : run_end) - at;
                at += count;
                if (at < line.size() && line[at] == L'"') {
                    // An even run leaves the quote to open or close a quoted part below.
                    argument.append(count / 2, L'\\');
                    // Three backslashes and a quote give one backslash and a literal quote; after
                    // two, the quote is left for the next pass.
                    if (count % 2 == 1) {
                        argument.push_back(L'"');
                        ++at;
                    }
                } else {
                    argument.append(count, L'\\');
                }
            } else if (unit == L'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument.push_back(L'"');
                    // `"a""b c"` therefore gives a"b and then c, as its blank is outside the
                    // quoted part.
                    quoted = false;
                    at += 2;
                } else {
                    quoted = !quoted;
                    ++at;
                }
            } else {
                argument.push_back(unit);
                ++at;
            }
        }
        // The end of the line also ends an argument whose quoted part is still open, and its text
        // is kept.
        arguments.push_back(std::move(argument));
        at = skip_blanks(line, at);
    }
    return arguments;
}

}  // namespace caserun
