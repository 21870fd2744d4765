/*
 * Checks that the compiled-terminfo reader turns file bytes into named capabilities and gives no
 * description for a file it cannot accept. Inputs start as a TerminfoSource that
 * TerminfoBuilder::build turns into bytes for parse_terminfo, except for the random buffers of the
 * last test. Accepting tests compare the whole result, rendered by text_of, with one expected
 * text, so a surplus entry fails as surely as a lost one. Refusing tests build a valid file first
 * and then overwrite fields, redirect offsets or cut it short.
 */
#include "runner/terminal/terminfo_file.h"

#include <gtest/gtest.h>

#include <random>

#include "runner/terminal/terminfo_names.h"
#include "selftest/runner/terminal/terminfo_builder.h"

namespace caserun {
namespace {

using testing::TerminfoBuilder;
using testing::TerminfoSource;

// Fills standard and extended sections alike, so one file exercises them all. The wide variant
// uses values that 16 bits cannot hold, 0x1000000 for colors and 70000 for U8, while the legacy
// one stays at 256 and 1. bce and XT are 0 and must not appear among the booleans read.
// RefusesMalformedFiles computes offsets from the number of extended entries here, so a change to
// them must be carried over there.
TerminfoSource full_source(bool wide) {
    TerminfoSource source;
    source.names = "demo|demo-16|a demo terminal";
    source.wide_numbers = wide;
    source.booleans = {{"am", 1}, {"xenl", 1}, {"bce", 0}};
    source.numbers = {{"cols", 80}, {"colors", wide ? 0x1000000 : 256}, {"pairs", 64}};
    source.strings = {{"bel", "\a"},
                      {"setaf", "\x1b[3%p1%dm"},
                      {"setab", "\x1b[4%p1%dm"},
                      {"sgr0", "\x1b[m"},
                      {"bold", "\x1b[1m"}};
    source.extended_booleans = {{"AX", 1}, {"XT", 0}};
    source.extended_numbers = {{"U8", wide ? 70000 : 1}};
    source.extended_strings = {{"Ms", "\x1b]52;%p1%s;%p2%s\a"}, {"Se", "\x1b[2 q"}};
    return source;
}

// Expected texts depend on the order in which the containers iterate: names keep the order of the
// file, while capabilities come sorted by byte value with standard and extended ones mixed, so AX
// precedes am.
std::string text_of(const TerminfoDescription& description) {
    std::string text;
    for (const auto& name : description.names)
        text += "name " + name + "\n";
    for (const auto& name : description.booleans)
        text += "bool " + name + "\n";
    for (const auto& [name, value] : description.numbers) {
        text += "num " + name + "=" + std::to_string(value) + "\n";
    }
    for (const auto& [name, value] : description.strings)
        text += "str " + name + "=" + value + "\n";
    return text;
}

// The parameter becomes wide_numbers, so each test must hold for both number formats.
class TerminfoFormats : public ::testing::TestWithParam<bool> {};

TEST_P(TerminfoFormats, ReadsEverySectionByName) {
    bool wide = GetParam();
    auto description = parse_terminfo(TerminfoBuilder::build(full_source(wide)));
    ASSERT_TRUE(description.has_value());
    std::string colors = wide ? "16777216" : "256";
    std::string u8 = wide ? "70000" : "1";
    EXPECT_EQ(
        text_of(*description),
        "name demo\nname demo-16\nname a demo terminal\n"
        "bool AX\nbool am\nbool xenl\n"
        "num U8=" +
            u8 + "\nnum colors=" + colors +
            "\nnum cols=80\nnum pairs=64\n"
            "str Ms=\x1b]52;%p1%s;%p2%s\a\nstr Se=\x1b[2 q\nstr bel=\a\n"
            "str bold=\x1b[1m\nstr setab=\x1b[4%p1%dm\nstr setaf=\x1b[3%p1%dm\nstr sgr0=\x1b[m\n");
    EXPECT_EQ(description->number("colors"), wide ? 0x1000000 : 256);
    ASSERT_NE(description->string("sgr0"), nullptr);
    EXPECT_EQ(*description->string("sgr0"), "\x1b[m");
    // A null pointer tells a capability the file lacks from one whose string is empty.
    EXPECT_EQ(description->string("op"), nullptr);
}

// A file whose tables end on an odd offset is padded before the extended part; without an
// extended part it may end right after its string table.
TEST_P(TerminfoFormats, AlignsAfterOddSections) {
    TerminfoSource source;
    source.wide_numbers = GetParam();
    source.names = "ab";  // names plus NUL: 3 bytes, so the booleans start odd
    source.booleans = {{"bw", 1}};
    source.numbers = {{"cols", 132}};
    source.strings = {{"cr", "\r"}};  // a 2-byte table: the file ends odd
    auto plain = parse_terminfo(TerminfoBuilder::build(source));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(text_of(*plain), "name ab\nbool bw\nnum cols=132\nstr cr=\r\n");

    // Only an extended string is added, so the expected text gains the single line for Xy, sorted
    // ahead of cr.
    source.extended_strings = {{"Xy", "z"}};
    auto extended = parse_terminfo(TerminfoBuilder::build(source));
    ASSERT_TRUE(extended.has_value());
    EXPECT_EQ(text_of(*extended), "name ab\nbool bw\nnum cols=132\nstr Xy=z\nstr cr=\r\n");
}

INSTANTIATE_TEST_SUITE_P(NumberWidths, TerminfoFormats, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "wide" : "legacy"; });

TEST(TerminfoFile, LeavesOutAbsentAndCancelledCapabilities) {
    TerminfoSource source;
    // 0376 is 254, which as a signed byte is -2, the cancelled marker; bw must therefore not be
    // taken for true just because its byte is nonzero.
    source.booleans = {{"am", 1}, {"bw", 0376}};
    source.numbers = {
        {"cols", testing::cancelled_value}, {"lines", testing::absent_value}, {"it", 8}};
    source.strings = {{"cr", "\r"}};
    // A marker stands where the offset of bel would be, so there is no text to look up.
    source.string_markers = {{"bel", testing::cancelled_value}};
    source.extended_numbers = {{"Xn", testing::cancelled_value}};
    // Xa has a name but no value. Leaving it out must not shift the pairing of names and values,
    // or Xb would lose its "b".
    source.extended_strings = {{"Xa", std::nullopt}, {"Xb", "b"}};
    auto description = parse_terminfo(TerminfoBuilder::build(source));
    ASSERT_TRUE(description.has_value());
    // The source sets no names, so the first two expected lines come from the default in
    // TerminfoSource.
    EXPECT_EQ(text_of(*description),
              "name test\nname a test entry\nbool am\nnum it=8\nstr Xb=b\nstr cr=\r\n");
}

// Each row spoils one field of a valid file.
TEST(TerminfoFile, RefusesMalformedFiles) {
    // The legacy format keeps numbers at two bytes, which the offset arithmetic below relies on.
    TerminfoSource source = full_source(false);
    testing::TerminfoLayout layout;
    const std::string valid = TerminfoBuilder::build(source, &layout);
    // If the unspoiled file were refused, each row below would pass without testing its own field.
    ASSERT_TRUE(parse_terminfo(valid).has_value());
    std::size_t names_size = source.names.size() + 1;
    std::size_t bool_count = static_cast<unsigned char>(valid[4]);
    // The names take 28 bytes and a NUL, so 29. The 12-byte header is even, so names and booleans
    // alone decide the padding: an odd boolean count makes their sum even and adds none, an even
    // count adds one byte.
    std::size_t numbers_at = 12 + names_size + bool_count + (names_size + bool_count) % 2;
    std::size_t number_count = static_cast<unsigned char>(valid[6]);
    std::size_t strings_at = numbers_at + 2 * number_count;
    std::size_t string_count = static_cast<unsigned char>(valid[8]);
    std::size_t table_at = strings_at + 2 * string_count;
    // The extended part starts on an even offset: a standard part of 301 bytes puts it at 302, one
    // of 300 bytes at 300.
    std::size_t extended_at = layout.standard_end + layout.standard_end % 2;
    // Extended header, two booleans, one 16-bit number, two string offsets.
    std::size_t name_offsets_at = extended_at + 10 + 2 + 2 + 4;

    struct Spoil {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // Fields are little-endian, so the bytes fd ff read as -3 and 00 80 as -32768, both below the
    // lowest marker. The explicit length of 2 keeps zero bytes: without it a value starting with
    // zero would be an empty string and spoil nothing. The NUL after the names sits at 12 + 29 - 1
    // = 40.
    const Spoil spoils[] = {
        {"wrong magic", 0, std::string("\x1a\x02", 2)},
        {"swapped magic bytes", 0, std::string("\x01\x1a", 2)},
        {"negative names size", 2, std::string("\xff\xff", 2)},
        {"names size past the end", 2, std::string("\xff\x7f", 2)},
        {"negative boolean count", 4, std::string("\xfe\xff", 2)},
        {"string table size past the end", 10, std::string("\x00\x70", 2)},
        {"names without NUL", 12 + names_size - 1, "x"},
        {"number marker below -2", numbers_at, std::string("\xfd\xff", 2)},
        {"string offset past the table", table_at - 2, std::string("\xff\x10", 2)},
        {"string marker below -2", table_at - 2, std::string("\x00\x80", 2)},
        {"table without final NUL", layout.standard_end - 1, "x"},
        {"extended count negative", extended_at, std::string("\xff\xff", 2)},
        {"extended table size past the end", extended_at + 8, std::string("\x00\x40", 2)},
        {"extended string offset past the table", name_offsets_at - 2, std::string("\x00\x02", 2)},
        {"extended name offset past the names", name_offsets_at, std::string("\xff\x01", 2)},
    };
    for (const Spoil& spoil : spoils) {
        std::string bytes = valid;
        // A replacement reaching past the end would lengthen the file, and the row would then test
        // something other than its field.
        ASSERT_LE(spoil.at + spoil.bytes.size(), bytes.size()) << spoil.what;
        bytes.replace(spoil.at, spoil.bytes.size(), spoil.bytes);
        EXPECT_FALSE(parse_terminfo(bytes).has_value()) << spoil.what;
    }
}

// Offsets that all point at one long string must not make the reader copy it for each of
// them: such a file is no description.
TEST(TerminfoFile, RefusesOneStringSharedByEveryCapability) {
    TerminfoSource source;
    source.names = "shared";
    auto names = standard_string_names();
    // The long string is stored once, but copying it for forty capabilities would take 80000
    // bytes.
    source.strings[std::string(names[0])] = std::string(2000, 'a');
    for (std::size_t i = 1; i < 40; ++i)
        source.strings[std::string(names[i])] = "b";
    const std::string valid = TerminfoBuilder::build(source);
    ASSERT_TRUE(parse_terminfo(valid).has_value());

    std::string shared = valid;
    std::size_t offsets_at = 12 + source.names.size() + 1;  // no booleans, no numbers
    // 12 + 6 + 1 gives 19, rounded up to 20 because the offsets start on an even byte.
    offsets_at += offsets_at % 2;
    // Clearing both bytes of each 16-bit offset points all forty capabilities at the start of the
    // string table. Nothing else changes, so the refusal can only come from the offsets.
    for (std::size_t i = 0; i < 40; ++i) {
        shared[offsets_at + 2 * i] = '\0';
        shared[offsets_at + 2 * i + 1] = '\0';
    }
    EXPECT_FALSE(parse_terminfo(shared).has_value());
}

// A file cut short anywhere is no description, except where the standard part ends: that is
// a complete file without extended capabilities.
TEST(TerminfoFile, RefusesEveryTruncation) {
    for (bool wide : {false, true}) {
        testing::TerminfoLayout layout;
        const std::string valid = TerminfoBuilder::build(full_source(wide), &layout);
        for (std::size_t size = 0; size < valid.size(); ++size) {
            auto description = parse_terminfo(std::string_view(valid).substr(0, size));
            // With a standard part of 301 bytes, sizes 301 and 302 are both complete, the second
            // holding just the padding byte. With 300 bytes only 300 is, since byte 301 would
            // already belong to an extended header.
            bool complete_standard_part =
                size == layout.standard_end || (size == layout.standard_end + 1 && size % 2 == 0);
            EXPECT_EQ(description.has_value(), complete_standard_part) << "size " << size;
            if (description) {
                EXPECT_EQ(description->string("Ms"), nullptr);
            }
        }
    }
}

// Every string value the reader returns must be bytes of the file, ending with a NUL there.
void expect_values_inside(const std::string& bytes) {
    auto description = parse_terminfo(bytes);
    // Refusing damaged input is a correct outcome; only accepted files have values to check.
    if (!description)
        return;
    for (const auto& [name, value] : description->strings) {
        // The appended NUL takes part in the search, so a value that stops before its terminator
        // does not match at that place.
        EXPECT_NE(bytes.find(value + '\0'), std::string::npos) << name;
    }
}

// Corrupted or random bytes must never lead the reader outside the file.
TEST(TerminfoFile, StaysInsideCorruptedFiles) {
    const std::string valid = TerminfoBuilder::build(full_source(true));
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> position(0, valid.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = valid;
        // One to four bytes change, few enough that much of the structure survives and the reader
        // can get beyond the header.
        int changes = 1 + round % 4;
        for (int i = 0; i < changes; ++i) {
            bytes[position(random)] = static_cast<char>(byte(random));
        }
        expect_values_inside(bytes);
    }
    for (int round = 0; round < 1000; ++round) {
        // Lengths run from 0 to 299, which covers the empty file and ones shorter than the header.
        std::string bytes(static_cast<std::size_t>(round % 300), '\0');
        for (char& c : bytes)
            c = static_cast<char>(byte(random));
        // Random bytes would seldom form the legacy magic number, and the reader would then stop
        // at the first check.
        if (bytes.size() >= 2)
            bytes[0] = '\x1a', bytes[1] = '\x01';
        expect_values_inside(bytes);
    }
}

}  // namespace
}  // namespace caserun
