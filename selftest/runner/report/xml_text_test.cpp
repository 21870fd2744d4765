/*
 * Checks three conversions of raw captured text into XML: replacing what XML cannot hold, wrapping
 * text in CDATA sections, and escaping it for an attribute. The three parameterized suites share
 * one row type of input and expected bytes, and gtest makes a separate test from each row.
 * Expectations compare exact bytes, so a change in where a section is split or how a character is
 * referenced fails here even if a parser would read the same text.
 */
#include "runner/report/xml_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "selftest/support/shown_bytes.h"

namespace caserun {
namespace {

// U+FFFD, the Unicode replacement character, in UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

struct TextCase {
    std::string input;
    std::string expected;
};

// gtest finds this printer by argument-dependent lookup, so it has to stay in the namespace of
// `TextCase`.
void PrintTo(const TextCase& row, std::ostream* out) {
    *out << testing::shown_bytes(row.input);
}

class XmlSafeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlSafeText, ReplacesWhatXmlCannotHold) {
    EXPECT_EQ(xml_safe_text(GetParam().input), GetParam().expected);
}

// The number of replacements depends on where a sequence goes wrong. E2 86 is a valid beginning
// that is cut short and gives one; ED cannot be followed by A0, so ED, A0 and 80 give one each.
INSTANTIATE_TEST_SUITE_P(
    Characters, XmlSafeText,
    ::testing::Values(
        TextCase{"tab\tlf\ncr\r", "tab\tlf\ncr\r"}, TextCase{" \x7f", " \x7f"},
        // Boundaries of the allowed ranges: U+D7FF, U+E000, U+FFFD, U+10000, U+10FFFF stay.
        TextCase{"\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                 "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // U+FFFE and U+FFFF are not characters to XML.
        TextCase{"\xEF\xBF\xBE\xEF\xBF\xBF", replacement + replacement},
        // Ill-formed UTF-8: a stray byte, a cut sequence, an encoded surrogate.
        TextCase{"a\xFF"
                 "b",
                 "a" + replacement + "b"},
        TextCase{"x\xE2\x86", "x" + replacement},
        TextCase{"\xED\xA0\x80", replacement + replacement + replacement}));

TEST(XmlSafeText, EachControlCharacterBecomesOneReplacement) {
    std::string expected;
    for (int i = 0; i < 7; ++i)
        expected += replacement;
    // The explicit length is needed because the text starts with a NUL; without it the string
    // would be empty.
    EXPECT_EQ(xml_safe_text(std::string("\0\x01\x08\x0b\x0c\x1b\x1f", 7)), expected);
}

class CdataForm : public ::testing::TestWithParam<TextCase> {};

TEST_P(CdataForm, KeepsEveryCharacterReadable) {
    EXPECT_EQ(xml_cdata_form(GetParam().input), GetParam().expected);
}

// A section cannot contain its own end mark, so `]]>` is split after `]]` and the `>` opens the
// next section. Line ends stand between sections as character references, and a run of them gets
// no empty sections in between. Each form begins and ends with a section, even an empty one.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CdataForm,
    ::testing::Values(TextCase{"", "<![CDATA[]]>"},
                      TextCase{"plain <b> & more", "<![CDATA[plain <b> & more]]>"},
                      TextCase{"a]]>b\n", "<![CDATA[a]]]]><![CDATA[>b]]>&#xA;<![CDATA[]]>"},
                      TextCase{"]]]>", "<![CDATA[]]]]]><![CDATA[>]]>"},
                      TextCase{"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
                      TextCase{"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
                      TextCase{"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
                      TextCase{"one\n\n\ntwo", "<![CDATA[one]]>&#xA;&#xA;&#xA;<![CDATA[two]]>"},
                      TextCase{"crlf\r\n", "<![CDATA[crlf]]>&#xD;&#xA;<![CDATA[]]>"},
                      TextCase{"]]>\n<?",
                               "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
                      // Text that looks like a section start is content like any other.
                      TextCase{"<![CDATA[\nx", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[x]]>"},
                      TextCase{"\x1b[1mbold\xFF", "<![CDATA[\xEF\xBF\xBD[1mbold\xEF\xBF\xBD]]>"},
                      TextCase{"tab\there \xC3\xA9", "<![CDATA[tab\there \xC3\xA9]]>"}));

class AttributeValue : public ::testing::TestWithParam<TextCase> {};

TEST_P(AttributeValue, EscapesMarkupAndWhitespace) {
    EXPECT_EQ(xml_attribute_value(GetParam().input), GetParam().expected);
}

// Tab, line feed and carriage return become references because a parser turns the literal
// characters into spaces in an attribute. Existing entities are escaped again, since the input is
// text and not markup.
INSTANTIATE_TEST_SUITE_P(
    Texts, AttributeValue,
    ::testing::Values(TextCase{"stdin_body_accepted", "stdin_body_accepted"},
                      TextCase{"say \"<a & b>\"", "say &quot;&lt;a &amp; b&gt;&quot;"},
                      TextCase{"&amp;", "&amp;amp;"}, TextCase{"it's [ok]", "it's [ok]"},
                      TextCase{"t\tl\nc\r", "t&#x9;l&#xA;c&#xD;"},
                      TextCase{"esc\x1b!", "esc\xEF\xBF\xBD!"},
                      TextCase{"bad\xC3", "bad\xEF\xBF\xBD"},
                      TextCase{"caf\xC3\xA9 \xE2\x86\x92", "caf\xC3\xA9 \xE2\x86\x92"}));

}  // namespace
}  // namespace caserun
