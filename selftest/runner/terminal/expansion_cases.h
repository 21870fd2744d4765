/*
 * Pairs terminfo capability strings and their parameters with the exact bytes the expansion must
 * give. The table is built anew on each call, so a caller may keep or index its copy. Rows do not
 * depend on each other and cover arithmetic, conditionals, printf-style formats, variables, text
 * parameters and missing parameters.
 */
#pragma once
// Parameterised strings with their expected expansions. The portable test checks the
// expander against the expectations; on POSIX the same rows are compiled into a private
// database and the system's own expansion must give the same bytes. Every row uses a
// parameter, since the system's `tput` writes strings without parameters unexpanded.

#include <string>
#include <vector>

#include "runner/terminal/terminfo_expand.h"

namespace caserun::testing {

// An aggregate filled by position, so the table relies on the order of these fields.
struct ExpansionCase {
    // Holds the raw bytes, with a real escape character, not the `\E` notation of a description
    // source.
    std::string capability;
    // May be shorter than what the expression asks for: `%p2%d` with the single parameter 5 gives
    // "0".
    std::vector<TerminfoValue> parameters;
    std::string expected;
};

// The value pushed first is the left operand, so 3 and 10 under `%-` give -7. `%c` keeps the low
// byte: 300 - 256 = 44, a comma. `%i` adds one to the first two parameters only, so 0, 9, 4 become
// 1, 10, 4.
inline std::vector<ExpansionCase> expansion_cases() {
    using P = std::vector<TerminfoValue>;
    // A text parameter must hold no space, because the database test passes parameters as
    // space-separated words. The last row splits a packed colour: 0x123456 / 65536 = 18, (0x123456
    // / 256) & 255 = 52, and 0x123456 & 255 = 86.
    return {
        {"\x1b[3%p1%dm", P{1}, "\x1b[31m"},
        {"%p1%p2%+%d|%p1%p2%-%d|%p1%p2%*%d", P{3, 10}, "13|-7|30"},
        {"%p1%p2%/%d|%p1%p2%m%d", P{17, 5}, "3|2"},
        {"%p1%{0}%/%d|%p1%{0}%m%d", P{5}, "0|0"},
        {"%p1%p2%&%d|%p1%p2%|%d|%p1%p2%^%d", P{12, 10}, "8|14|6"},
        {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d", P{3, 5}, "010"},
        {"%p1%p2%=%d%p1%p1%=%d", P{4, 5}, "01"},
        {"%p1%p2%A%d%p1%p2%O%d%p2%p2%A%d", P{0, 5}, "011"},
        {"%p1%!%d%p1%~%d%p2%!%d", P{0, 9}, "1-10"},
        {"%{8}%p1%-%d", P{3}, "5"},
        {"%{2147483647}%p1%+%d", P{1}, "-2147483648"},
        {"%i%p1%d;%p2%d;%p3%d", P{0, 9, 4}, "1;10;4"},
        {"%p1%o|%p1%x|%p1%X", P{255}, "377|ff|FF"},
        {"%p1%#o|%p1%#x|%p1%#X", P{255}, "0377|0xff|0XFF"},
        {"%p1%d|%p1%x|%p1%o", P{-1}, "-1|ffffffff|37777777777"},
        {"%p1%5d|%p1%:-5d|%p1%05d|%p1%.3d|%p1%7.3d", P{42}, "   42|42   |00042|042|    042"},
        {"%p1% d|%p1% 05d|%p1% .3d", P{7}, " 7| 0007| 007"},
        {"[%p1%.0d]%p1%#.0o|%p1%#x|%p1%#o", P{0}, "[]0|0|0"},
        {"%p1%04x|%p1%:-4X|%p1%#6x|%p1%#06x", P{10}, "000a|A   |   0xa|0x000a"},
        {"%p1%c%'B'%c%p2%c", P{65, 300}, "AB,"},
        {"%p1%Pa%ga%ga%+%d", P{21}, "42"},
        {"%p1%PZ%gZ%gZ%*%d", P{7}, "49"},
        {"%?%p1%t yes%e no%;", P{1}, " yes"},
        {"%?%p1%t yes%e no%;", P{0}, " no"},
        {"%?%p1%tonly%;.", P{0}, "."},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%e%p1%{3}%=%tc%ed%;", P{1}, "a"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%e%p1%{3}%=%tc%ed%;", P{3}, "c"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%e%p1%{3}%=%tc%ed%;", P{9}, "d"},
        {"%?%p1%t[%?%p2%tx%ey%;]%e-%?%p2%t+%;%;", P{1, 0}, "[y]"},
        {"%?%p1%t[%?%p2%tx%ey%;]%e-%?%p2%t+%;%;", P{0, 1}, "-+"},
        {"%?%p1%t%'%'%c%e%{37}%{1}%+%c%;", P{0}, "&"},
        {"100%%%p1%d%%", P{5}, "100%5%"},
        {"%p1%l%d|%p1%s|%p1%8s|%p1%:-7s|%p1%.2s|%p1%6.3s", P{std::string("hello")},
         "5|hello|   hello|hello  |he|   hel"},
        {"%p9%d%p8%d%p1%d", P{1, 2, 3, 4, 5, 6, 7, 8, 9}, "981"},
        {"%p2%d", P{5}, "0"},
        {"%p1%{10}%<%t%p1%'0'%+%c%e%p1%{55}%+%c%;", P{11}, "B"},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", P{12}, "\x1b[94m"},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", P{200},
         "\x1b[38;5;200m"},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m",
         P{0x123456}, "\x1b[38;2;18;52;86m"},
    };
}

}  // namespace caserun::testing
