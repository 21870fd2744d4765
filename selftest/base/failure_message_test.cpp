// A failure message that shows a tool's output: the bytes stay undecoded and alive with the
// message, and come out decoded, in order, only when it is written.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/failure_message.h"

namespace caserun::testing {
namespace {

LossyText held(std::string bytes) {
    auto owner = std::make_shared<const std::string>(std::move(bytes));
    return {owner, *owner};
}

TEST(FailureMessage, ShowsItsBytesDecodedInOrderWhenWritten) {
    const FailureMessage message =
        "status=1 stdout=" + held("a\xff") + " stderr=" + held("") + "; " + held("\xe2\x82");
    const std::string expected = "status=1 stdout=a\xef\xbf\xbd stderr=; \xef\xbf\xbd";
    EXPECT_EQ(message.text(), expected);
    EXPECT_EQ(message.size(), expected.size());

    std::vector<std::string> pieces;
    EXPECT_FALSE(message.write([&](std::string_view piece) {
        pieces.emplace_back(piece);
        return pieces.size() < 2;
    }));
    EXPECT_EQ(pieces, (std::vector<std::string>{"status=1 stdout=", "a\xef\xbf\xbd"}));
}

}  // namespace
}  // namespace caserun::testing
