/*
 * Checks colour_flag with eight rows of colour choice, capture setting and terminal state, each
 * put into a fresh RunConfig.
 */
#include "runner/report/console_helpers.h"

#include <gtest/gtest.h>

namespace caserun {
namespace {

struct FlagCase {
    ColorChoice choice;
    bool no_capture;
    bool stdout_terminal;
    bool expected;
};

TEST(ColourFlag, FollowsTheChoiceAndForAutoTheTerminalAndCapture) {
    // The rows for always have no terminal and those for never have one, so the choice has to win
    // over the terminal. With auto_, colour needs a terminal and no_capture unset: one row in
    // four.
    const FlagCase cases[] = {
        {ColorChoice::always, false, false, true}, {ColorChoice::always, true, false, true},
        {ColorChoice::never, false, true, false},  {ColorChoice::never, true, true, false},
        {ColorChoice::auto_, false, true, true},   {ColorChoice::auto_, false, false, false},
        {ColorChoice::auto_, true, true, false},   {ColorChoice::auto_, true, false, false},
    };
    for (const FlagCase& c : cases) {
        RunConfig config;
        config.color = c.choice;
        config.no_capture = c.no_capture;
        EXPECT_EQ(colour_flag(config, c.stdout_terminal), c.expected)
            << "choice " << static_cast<int>(c.choice) << ", no_capture " << c.no_capture
            << ", terminal " << c.stdout_terminal;
    }
}

}  // namespace
}  // namespace caserun
