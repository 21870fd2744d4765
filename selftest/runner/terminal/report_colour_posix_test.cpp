// The `auto` colour choice with standard output on a pseudo-terminal: colour exactly when
// capture is on. Forced colour in a pipe, with the system's own terminal descriptions.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"

// POSIX leaves this declaration to the program; run_on_terminal reads it to build the child's
// environment.
extern char** environ;

namespace caserun::testing {
namespace {

// Runs the sample suite with standard output on a raw pseudo-terminal; returns what the
// terminal received.
std::string run_on_terminal(const std::vector<std::string>& arguments, const EnvList& overrides) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process, and O_CLOEXEC keeps this end out of the spawned child.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Both calls must succeed before the other end can be opened by name. On failure the empty
    // result also fails the caller's comparison.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode switches off output processing, which would otherwise turn each "\n" into "\r\n"
    // and break the byte-for-byte comparison with expected().
    termios mode{};
    ::tcgetattr(terminal, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(terminal, TCSANOW, &mode);

    // Later overrides win over earlier ones and over the inherited environment.
    std::map<std::string, std::string> replaced;
    // Assignment lets the last pair win: CASERUN_NO_CAPTURE given as "0" and then as "1" ends up
    // as "1".
    for (const auto& [name, value] : overrides)
        replaced[name] = value;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        // The name is the text before '='. An inherited "TERM=xterm" is dropped when TERM is
        // overridden, so the child does not see two values for one name.
        if (!replaced.count(text.substr(0, text.find('='))))
            environment.push_back(text);
    }
    // An override with an empty value is passed as "NAME=", so the child sees the variable set to
    // nothing rather than unset.
    for (const auto& [name, value] : replaced)
        environment.push_back(name + "=" + value);
    // These pointers refer into the strings of `environment`, which must not grow from here on: a
    // reallocation would move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = helper_program("sample_suite");
    // A copy, because argv needs writable char pointers and the parameter is const.
    std::vector<std::string> argument_texts = arguments;
    std::vector<char*> argv{program.data()};
    for (auto& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // Standard output becomes the terminal and standard error is discarded, so only the report
    // reaches `received`. The duplicate made by dup2 does not carry the close-on-exec flag and
    // survives into the program.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn returns the error number itself, with 0 for success, and takes the program as a
    // path without searching PATH.
    int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    // The parent's own terminal end is closed by now. If it stayed open, the reads below would
    // block for ever once the child had ended.
    std::string received;
    if (spawned == 0) {
        char buffer[4096];
        // Once the child has ended and the last terminal end is closed, reads fail with EIO.
        for (;;) {
            ssize_t count = ::read(master, buffer, sizeof buffer);
            if (count > 0) {
                received.append(buffer, static_cast<std::size_t>(count));
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else {
                // An end of file leaves the loop in the same way as EIO.
                break;
            }
        }
        // Waiting comes after the reading: a child that fills the terminal's buffer blocks until
        // someone reads, so waiting first could hang both sides. The status is collected only to
        // reap the child.
        int status = 0;
        ::waitpid(child, &status, 0);
    } else {
        ADD_FAILURE() << "could not start " << program;
    }
    ::close(master);
    return received;
}

// Gives each test a private description whose sequences are printable markers. "<32>" in the
// output therefore proves that the colour came from this description, while built-in ANSI colour
// would show as an escape sequence.
class AutoColourOnTerminal : public TerminfoTree {
  protected:
    void SetUp() override {
        TerminfoTree::SetUp();
        TerminfoSource source;
        source.names = "xdemo";
        source.numbers = {{"colors", 8}};
        // "%p1%d" prints the first parameter in decimal, so green (2) gives "<32>". "setab" has to
        // be present although no background is expected, because a description without it counts
        // as having no colours.
        source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
        // A terminfo database files each entry under the first letter of its name, so TERMINFO can
        // point at "db" itself.
        put("db/x/xdemo", TerminfoBuilder::build(source));
    }

    std::string run(std::vector<std::string> extra, EnvList more = {}) {
        std::vector<std::string> arguments = {"--test-threads", "1", "--exact", "passes"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // The fixed duration goes with the "0.00s" in expected().
        EnvList env = {{"SAMPLE_FIXED_DURATION_MS", "0"},
                       {"CASERUN_NO_CAPTURE", "0"},
                       {"TERM", "xdemo"},
                       {"TERMINFO", path("db")},
                       {"MSYSCON", ""}};
        // Appended last so that a test can replace any default above; run_on_terminal keeps the
        // last value for a name.
        env.insert(env.end(), more.begin(), more.end());
        return run_on_terminal(arguments, env);
    }

    static std::string expected(const std::string& on, const std::string& off) {
        // One test is selected, so all the other sample cases count as filtered out. Empty `on`
        // and `off` give the plain report.
        return "\nrunning 1 test\ntest passes ... " + on + "ok" + off + "\n\ntest result: " + on +
               "ok" + off + ". 1 passed; 0 failed; 0 ignored; 0 measured; " +
               std::to_string(sample_case_count - 1) + " filtered out; finished in 0.00s\n\n";
    }
};

TEST_F(AutoColourOnTerminal, ColoursOnlyWhileOutputIsCaptured) {
    EXPECT_EQ(run({}), expected("<32>", "<0>")) << "auto";
    EXPECT_EQ(run({"--color", "auto"}), expected("<32>", "<0>")) << "auto named";
    EXPECT_EQ(run({"--nocapture"}), expected("", "")) << "--nocapture";
    // Capture is switched off through the environment here, with no option on the command line.
    EXPECT_EQ(run({}, {{"CASERUN_NO_CAPTURE", "1"}}), expected("", "")) << "no-capture variable";
    EXPECT_EQ(run({"--color", "never"}), expected("", "")) << "never";
}

// Without a description the POSIX stand-in writes no colour even on a terminal.
TEST_F(AutoColourOnTerminal, StandInWritesNoColour) {
    // The second TERM replaces "xdemo", so the lookup in "db" finds nothing.
    EXPECT_EQ(run({"--color", "always"}, {{"TERM", "caserun-no-such-terminal"}}), expected("", ""));
}

// A CI job forces colour into its log, a pipe, with `TERM` often set by the runner: the log holds
// plain SGR sequences and nothing else of the terminal's (xterm's `sgr0` also switches the
// character set with `ESC ( B`, which log viewers show as text). Two results and the summary,
// whole.
TEST(ForcedColourInAPipe, WritesPlainSgrWhateverTermSays) {
    const std::vector<std::string> arguments = {"--test-threads", "1", "--exact", "ignored_case",
                                                "passes"};
    const std::string green = "\x1b[32m";
    const std::string yellow = "\x1b[33m";
    const std::string off = "\x1b[0m";
    const std::string coloured =
        "\nrunning 2 tests\ntest ignored_case ... " + yellow + "ignored" + off +
        "\ntest passes ... " + green + "ok" + off + "\n\ntest result: " + green + "ok" + off +
        ". 1 passed; 0 failed; 1 ignored; 0 measured; " + std::to_string(sample_case_count - 2) +
        " filtered out; finished in 0.00s\n\n";
    const std::string system_dirs = "/lib/terminfo:/usr/share/terminfo";
    // Counts the descriptions really tried, so that a machine with none skips the test instead of
    // passing it without a single check.
    int tried = 0;
    for (const char* term :
         {"xterm-256color", "xterm", "screen-256color", "tmux-256color", "linux", "vt100"}) {
        const std::string name(term);
        bool installed = false;
        // Looks for the entry under its first letter, for example "/lib/terminfo/x/xterm".
        for (const char* directory : {"/lib/terminfo/", "/usr/share/terminfo/"})
            installed =
                installed || std::filesystem::exists(directory + name.substr(0, 1) + "/" + name);
        if (!installed)
            continue;
        ++tried;
        for (const auto& [variable, value] :
             EnvList{{"FORCE_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}, {"FORCE_COLOR", "3"}}) {
            // The pair under test stands after the blank entry for the same name, so each row
            // needs the later entry to win.
            const SuiteRun run = run_sample(arguments, {{"TERM", name},
                                                        {"TERMINFO", "/usr/share/terminfo"},
                                                        {"TERMINFO_DIRS", system_dirs},
                                                        {"MSYSCON", ""},
                                                        {"NO_COLOR", ""},
                                                        {"FORCE_COLOR", ""},
                                                        {"CLICOLOR_FORCE", ""},
                                                        {variable, value}});
            EXPECT_EQ(run.out, coloured) << name << " " << variable << "=" << value;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0u);
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "no terminal description is installed (Debian package ncurses-base)";
    // The descriptions are found: without forcing, `--color always` writes xterm's own reset.
    if (std::filesystem::exists("/lib/terminfo/x/xterm-256color") ||
        std::filesystem::exists("/usr/share/terminfo/x/xterm-256color")) {
        std::vector<std::string> always = {"--color", "always"};
        always.insert(always.end(), arguments.begin(), arguments.end());
        const SuiteRun run = run_sample(always, {{"TERM", "xterm-256color"},
                                                 {"TERMINFO", "/usr/share/terminfo"},
                                                 {"TERMINFO_DIRS", system_dirs},
                                                 {"MSYSCON", ""},
                                                 {"FORCE_COLOR", ""},
                                                 {"CLICOLOR_FORCE", ""}});
        // "ESC ( B" occurs in xterm's own reset but not in plain SGR. Finding it shows that the
        // lookup works with these directories, so the plain output above is due to forcing and not
        // to a missing description.
        EXPECT_NE(run.out.find("ok\x1b(B\x1b[m"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace caserun::testing
