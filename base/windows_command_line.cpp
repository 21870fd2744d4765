/*
 * Joins a program and its UTF-8 arguments into one UTF-16 command line, quoted so that the tool's
 * parser can split it again. Each argument is converted, checked for NUL and appended in turn; a
 * NUL abandons the partial line.
 */
#include "base/windows_command_line.h"

#include "base/nul_byte_error.h"
#include "base/utf16.h"

namespace caserun {

namespace {

void append_argument(std::wstring& line, std::wstring_view argument) {
    const bool enclosed =
        argument.empty() || argument.find_first_of(L" \t") != std::wstring_view::npos;
    if (enclosed)
        line.push_back(L'"');
    // Length of the backslash run just copied. The run is already in the line when a quote
    // arrives, so a\"b gains two more backslashes and becomes a\\\"b.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // The tool's parser halves a run of backslashes only before a double quote.
            if (c == L'"')
                line.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        line.push_back(c);
    }
    if (enclosed) {
        line.append(backslashes, L'\\');
        line.push_back(L'"');
    }
}

}  // namespace

PlatformResult<std::wstring> build_command_line(std::wstring_view program,
                                                const std::vector<std::string>& arguments) {
    if (program.find(L'\0') != std::wstring_view::npos)
        return err(nul_byte_error());
    std::wstring line = L"\"";
    line.append(program);
    line.push_back(L'"');
    for (const std::string& argument : arguments) {
        const std::wstring wide = utf8_to_wide(argument);
        if (wide.find(L'\0') != std::wstring::npos)
            return err(nul_byte_error());
        line.push_back(L' ');
        append_argument(line, wide);
    }
    return line;
}

}  // namespace caserun
