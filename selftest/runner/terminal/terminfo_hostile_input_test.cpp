// Inputs a hostile description can hand the colour path, found by fuzzing: each must stay
// within the bounds the reader and the expander promise.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/terminal/terminfo_expand.h"
#include "runner/terminal/terminfo_file.h"

namespace caserun {
namespace {

void put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// A legacy-format file without standard capabilities whose extended part has `count` strings,
// all with their value at offset 0 of one long string and each named by a different suffix
// of one long name: `count` distinct capabilities that share their bytes.
std::string shared_string_file(int count, int value_length) {
    std::string file;
    for (int field : {0432, 2, 0, 0, 0, 0})
        put16(file, field);
    file += std::string("x\0", 2);
    const int name_length = count + 1;
    const int table_size = value_length + 1 + name_length + 1;
    for (int field : {0, 0, count, 2 * count, table_size})
        put16(file, field);
    for (int i = 0; i < count; ++i)
        put16(file, 0);
    for (int i = 0; i < count; ++i)
        put16(file, i);
    file += std::string(static_cast<std::size_t>(value_length), 'v') + '\0';
    file += std::string(static_cast<std::size_t>(name_length), 'n') + '\0';
    return file;
}

// Copying the string at an offset once for each capability that points at it made this 7 KB
// file hold 2.5 MB, and one at the 64 KB read limit 235 MB. Real descriptions hold less text
// than their size.
TEST(TerminfoHostileInput, SharedStringsDoNotMultiplyTheMemoryHeld) {
    const std::string file = shared_string_file(1000, 2000);
    const std::optional<TerminfoDescription> description = parse_terminfo(file);
    std::size_t held = 0;
    if (description) {
        for (const auto& [name, value] : description->strings)
            held += name.size() + value.size();
    }
    EXPECT_LE(held, file.size()) << "a file of " << file.size() << " bytes";
}

// A length checked only after each `%` directive let plain bytes after the last one take the
// result past `terminfo_expansion_limit`.
TEST(TerminfoHostileInput, PlainBytesAfterTheLastDirectiveCountTowardsTheLimit) {
    TerminfoStaticVariables statics;
    const std::vector<TerminfoValue> parameters = {std::int32_t{1}};
    PlatformResult<std::string> tail = expand_terminfo("%p1%65536dx", parameters, statics);
    ASSERT_FALSE(tail.ok()) << "a result of " << tail->size() << " bytes";
    EXPECT_EQ(tail.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(tail.error().message(), "capability string: the expansion is too long");

    PlatformResult<std::string> at_limit = expand_terminfo("%p1%65535dx", parameters, statics);
    ASSERT_TRUE(at_limit.ok());
    EXPECT_EQ(*at_limit, std::string(65534, ' ') + "1x");
}

}  // namespace
}  // namespace caserun
