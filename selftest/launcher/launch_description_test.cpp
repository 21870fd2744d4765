// Building a launch description.

#include <gtest/gtest.h>

#include "launcher/launcher.h"

namespace caserun {
namespace {

TEST(LaunchDescription, ArgumentsKeepTheirOrderAndCallsChain) {
    LaunchDescription description;
    // `add_args` runs first and its result goes to `add_arg`. The addresses are compared because a
    // returned copy would lose the later additions.
    LaunchDescription& same =
        add_arg(add_args(description, {"new-alarm", "test-id", "+1h"}), "--message-file");
    EXPECT_EQ(&same, &description);
    // An empty list adds nothing, while an empty string is an argument of its own.
    add_args(description, {});
    add_arg(description, "");
    EXPECT_EQ(description.arguments,
              (std::vector<std::string>{"new-alarm", "test-id", "+1h", "--message-file", ""}));
}

TEST(LaunchDescription, StandardInputIsCopiedAndReplaced) {
    LaunchDescription description;
    EXPECT_FALSE(description.standard_input.has_value());
    std::string bytes = "first";
    set_stdin(description, bytes);
    bytes = "changed";
    EXPECT_EQ(description.standard_input, std::optional<std::string>("first"));
    // The inner call runs first, and the outer one replaces its bytes. Empty input is still a
    // value, distinct from the unset state at the start.
    set_stdin(set_stdin(description, std::string("a\0b", 3)), "");
    EXPECT_EQ(description.standard_input, std::optional<std::string>(""));
}

TEST(LaunchDescription, SettingAVariableAgainReplacesItsValue) {
    LaunchDescription description;
    // Runs from the inside out: HOME=/a, DRELK_HOME=/d, HOME=/b.
    set_env(set_env(set_env(description, "HOME", "/a"), "DRELK_HOME", "/d"), "HOME", "/b");
    EXPECT_EQ(description.environment.entries(), (std::vector<std::pair<std::string, std::string>>{
                                                     {"DRELK_HOME", "/d"}, {"HOME", "/b"}}));
    // `find` gives null for a name that was not set, so this stops the test before the next line
    // dereferences it.
    ASSERT_NE(description.environment.find("HOME"), nullptr);
    EXPECT_EQ(*description.environment.find("HOME"), "/b");
    EXPECT_EQ(description.environment.find("USERPROFILE"), nullptr);
}

}  // namespace
}  // namespace caserun
