/*
 * Checks the decision whether the console report is coloured, using tables of inputs with the
 * expected flag. Each row is copied into a fresh RunConfig and passed to colour_flag together with
 * a terminal flag, so the answer does not depend on where the tests run. The first table leaves
 * out the colour environment, and the second passes it as a third argument.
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

// All four combinations are listed for auto: it gives colour just for a terminal with capture left
// on. For always and never, the rows vary no_capture while the terminal flag is set against the
// expected answer, so a choice that wrongly followed the terminal would fail.
TEST(ColourFlag, FollowsTheChoiceAndForAutoTheTerminalAndCapture) {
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

struct ConventionFlagCase {
    ColorChoice choice;
    bool no_capture;
    bool stdout_terminal;
    ColourEnvironment environment;
    bool expected;
};

// `NO_COLOR` and the forcing variables decide only the automatic choice; between them the
// user's `NO_COLOR` wins.
TEST(ColourFlag, TheEnvironmentConventionsDecideOnlyAuto) {
    const ColourEnvironment none{false, false};
    const ColourEnvironment no_colour{true, false};
    const ColourEnvironment force{false, true};
    const ColourEnvironment both{true, true};
    // Forcing turns auto on even without a terminal and with no_capture set, two conditions that
    // each switch it off otherwise.
    const ConventionFlagCase cases[] = {
        {ColorChoice::auto_, false, true, none, true},
        {ColorChoice::auto_, false, true, no_colour, false},
        {ColorChoice::auto_, false, false, force, true},
        {ColorChoice::auto_, true, false, force, true},
        {ColorChoice::auto_, false, true, both, false},
        {ColorChoice::always, false, false, no_colour, true},
        {ColorChoice::always, false, false, both, true},
        {ColorChoice::never, false, true, force, false},
    };
    for (const ConventionFlagCase& c : cases) {
        RunConfig config;
        config.color = c.choice;
        config.no_capture = c.no_capture;
        EXPECT_EQ(colour_flag(config, c.stdout_terminal, c.environment), c.expected)
            << "choice " << static_cast<int>(c.choice) << ", no_capture " << c.no_capture
            << ", terminal " << c.stdout_terminal << ", NO_COLOR " << c.environment.no_colour
            << ", forced " << c.environment.force;
    }
}

}  // namespace
}  // namespace caserun
