/*
 * Runs is_msys_pty_pipe_name over a table of accepted and refused pipe names and prints the name
 * that fails.
 */
#include "runner/terminal/pty_pipe_name.h"

#include <gtest/gtest.h>

namespace caserun {
namespace {

TEST(PtyPipeName, RecognisesMsysAndCygwinPseudoTerminals) {
    // What counts is the part after the last backslash: `\msys-\other-pty0` is refused because
    // that part is `other-pty0`. Case matters in both the prefix and `-pty`.
    const std::pair<std::string_view, bool> rows[] = {
        {"\\msys-1888ae32e00d56aa-pty0-to-master", true},
        {"\\cygwin-e022582115c10879-pty3-from-master", true},
        {"msys-x-pty", true},
        {"\\Device\\NamedPipe\\msys-1-pty1-to-master", true},
        {"\\msys-1888ae32e00d56aa-pipe-0x1", false},
        {"\\mintty-pty0", false},
        {"\\xmsys-1-pty0", false},
        {"\\msys-\\other-pty0", false},
        {"\\MSYS-1-pty0", false},
        {"\\msys-1-PTY0", false},
        {"", false},
        {"\\", false},
    };
    for (const auto& [name, expected] : rows) {
        EXPECT_EQ(is_msys_pty_pipe_name(name), expected) << name;
    }
}

}  // namespace
}  // namespace caserun
