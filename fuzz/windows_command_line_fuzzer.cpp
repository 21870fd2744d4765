// The Windows command-line encoder: splitting its output again by the rules a Windows program's
// start-up code follows, and by the runner's own splitter, gives back the program and every
// argument, and a NUL anywhere is refused.
//
// Input: the first byte chooses the program (bit 0: from the first field, else a fixed path)
// and whether a NUL is planted in one argument (bit 1). The rest, split at NUL bytes, gives the
// arguments (after the program field when there is one).

#include <string>
#include <vector>

#include "base/utf16.h"
#include "base/windows_command_line.h"
#include "fuzz/fuzz_target.h"
#include "runner/this_process.h"

namespace {

using caserun::fuzz::check_invariant;

// Splits a command line as the C runtime's start-up code does. The program: up to the next
// double quote when it starts with one, else up to the first blank or tab; no escapes. The
// arguments: blanks and tabs outside quotes separate them; 2n backslashes before a double
// quote stand for n backslashes and the quote opens or closes a quoted part, 2n+1 of them for
// n backslashes and a literal quote; backslashes before anything else are literal; inside a
// quoted part, two double quotes in a row give one literal quote.
std::vector<std::wstring> split_command_line(std::wstring_view line) {
    std::vector<std::wstring> words;
    std::size_t at = 0;
    std::wstring program;
    if (at < line.size() && line[at] == L'"') {
        ++at;
        while (at < line.size() && line[at] != L'"')
            program += line[at++];
        if (at < line.size())
            ++at;
    } else {
        while (at < line.size() && line[at] != L' ' && line[at] != L'\t')
            program += line[at++];
    }
    words.push_back(program);

    while (true) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t'))
            ++at;
        if (at >= line.size())
            return words;
        std::wstring word;
        bool quoted = false;
        while (at < line.size()) {
            const wchar_t c = line[at];
            if (!quoted && (c == L' ' || c == L'\t'))
                break;
            if (c == L'\\') {
                std::size_t backslashes = 0;
                while (at < line.size() && line[at] == L'\\')
                    ++backslashes, ++at;
                if (at < line.size() && line[at] == L'"') {
                    word.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        word += L'"';
                        ++at;
                    }
                } else {
                    word.append(backslashes, L'\\');
                }
                continue;
            }
            if (c == L'"') {
                if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    word += L'"';
                    at += 2;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            word += c;
            ++at;
        }
        words.push_back(word);
    }
}

std::vector<std::string> split_at_nul(std::string_view text) {
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    while (true) {
        const std::size_t nul = text.find('\0');
        fields.emplace_back(text.substr(0, nul));
        if (nul == std::string_view::npos)
            return fields;
        text.remove_prefix(nul + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool program_given = (data[0] & 1) != 0;
    const bool plant_nul = (data[0] & 2) != 0;
    std::vector<std::string> arguments =
        split_at_nul(caserun::fuzz::input_text(data + 1, size - 1));

    std::wstring program = L"C:\\Program Files\\vorn\\vorn.exe";
    if (program_given && !arguments.empty()) {
        program = caserun::utf8_to_wide(arguments.front());
        arguments.erase(arguments.begin());
        // A quote cannot be written inside the program's quotes; such a program is not encodable.
        std::erase(program, L'"');
    }
    if (plant_nul && !arguments.empty()) {
        std::string& target = arguments[data[0] % arguments.size()];
        target.insert(target.size() / 2, 1, '\0');
    }

    caserun::PlatformResult<std::wstring> line = caserun::build_command_line(program, arguments);
    if (plant_nul && !arguments.empty()) {
        check_invariant(!line.ok() && line.error().message() == "nul byte found in provided data",
                        "a NUL in an argument was not refused");
        return 0;
    }
    check_invariant(line.ok(), "a command line without NUL was refused");
    check_invariant(line->find(L'\0') == std::wstring::npos, "a NUL inside the command line");

    const std::vector<std::wstring> words = split_command_line(*line);
    check_invariant(words.size() == arguments.size() + 1, "the argument count changed");
    check_invariant(words[0] == program, "the program changed");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        check_invariant(words[i + 1] == caserun::utf8_to_wide(arguments[i]),
                        "an argument changed on its way through the command line");
    }
    // The runner splits its own command line as `CommandLineToArgvW` does; on every line the
    // encoder writes, that agrees with the start-up code's rules.
    check_invariant(caserun::split_command_line(*line) == words,
                    "the runner's splitter reads the command line otherwise");
    return 0;
}
