// JSON string literals as the store holds them and as messages quote user input.

#include <gtest/gtest.h>

#include <string>

#include "vorn/json_text.h"

namespace vorn {
namespace {

using namespace std::literals;

TEST(JsonString, EscapesQuotesBackslashesAndControlCharactersOnly) {
    EXPECT_EQ(json_string("q\" b\\ \b\f\n\r\t \x01\x1F\x7F /\xC3\xA9\0"sv),
              "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\x7F /\xC3\xA9\\u0000\"");
}

TEST(JsonString, ForDisplayAlsoShowsDeleteAndIllFormedBytes) {
    EXPECT_EQ(quoted_for_display("a\x7F\xFF\xC3\xA9\xE2\x82"),
              "\"a\\u007f\\xff\xC3\xA9\\xe2\\x82\"");
}

}  // namespace
}  // namespace vorn
