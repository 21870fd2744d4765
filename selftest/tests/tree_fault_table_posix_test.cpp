// The fault table's rows on what the suite ends and what it leaves alone: a keeper started
// with a descriptor limit of 1024 and inherited descriptors (one of them readable, naming a
// process group that is not the suite's), a child the suite had before its first tool (a
// wrapper's `helper & exec suite`), orphans that end while the run goes on, a tool that stops,
// tools that use the terminal the suite runs in (in a real terminal, under tmux), and no process
// of the suite's left the moment it has ended (a normal end, a failing one, an interrupt). Each row
// starts the fixed-detail suite against the tool double in a private temporary directory, as
// the test's child; the test is a child subreaper, so that whatever the suite leaves is its
// child and found. The exit status and the output are compared whole.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"
#include "selftest/tests/fault_doubles.h"
#include "selftest/tests/fault_rows.h"

extern char** environ;

namespace caserun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string stdin_passed =
    "\nrunning 1 test\ntest stdin_body_accepted ... ok\n"
    "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 2 filtered out; "
    "finished in 0.00s\n\n";
const std::string all_passed =
    running_three +
    "test message_file_body_accepted ... ok\n"
    "test positional_mangled_body_rejected ... ok\n"
    "test stdin_body_accepted ... ok\n"
    "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in 0.00s\n\n";
const FaultSettings scheduling = {
    {"DOUBLE_STDERR_HEX", tool_double::to_hex("NEW-ALARM-SCHEDULED\n")}};

// What the row does to the suite.
enum class Tree {
    // A soft descriptor limit (`descriptor_limit`); descriptor 3 a readable file holding the
    // eight bytes of a record that names a process group of the test's, 4 the write end of a
    // pipe the test reads, 5 closed, `more_inherited` more from 6 on. While the tool runs the
    // keeper must hold no descriptor but its own and rest; the group lives on, and the pipe
    // ends with the suite and its keeper.
    descriptors_inherited,
    // The suite's process first starts a helper, then becomes the suite; the helper lives on.
    helper_and_exec,
    // The tool leaves orphans that end while it still runs: the suite reaps them, then the
    // run is interrupted.
    orphans_end,
    // The run is interrupted (SIGINT) while its tool runs.
    interrupted,
    // Nothing but the row's settings (a tool that stops itself).
    none,
};

struct TreeRow {
    std::string label;
    std::vector<std::string> args;
    FaultSettings env;
    Tree tree = Tree::none;
    bool real_tool = false;
    std::string expected_stdout;
    int exit_code = 0;
    int killed_by = 0;
    rlim_t descriptor_limit = 1024;
    int more_inherited = 0;
    // The moment the suite has been reaped, before anything waits, the test (the subreaper)
    // has no child at all: each process the suite started ended, and was reaped by the suite,
    // before the suite ended.
    bool nothing_left_at_once = false;
};

void PrintTo(const TreeRow& row, std::ostream* out) {
    *out << row.label;
}

TreeRow tree_row(std::string label, std::vector<std::string> args, FaultSettings env = {}) {
    TreeRow row;
    row.label = std::move(label);
    row.args = std::move(args);
    row.env = std::move(env);
    return row;
}

std::vector<TreeRow> tree_rows() {
    std::vector<TreeRow> rows;
    {
        TreeRow row = tree_row("KeeperAtADescriptorLimitOf1024WithInheritedDescriptors",
                               {"--test-threads", "1", "stdin"},
                               with(scheduling, {{"DOUBLE_SLEEP_MS", "3000"}}));
        row.tree = Tree::descriptors_inherited;
        row.expected_stdout = stdin_passed;
        rows.push_back(row);
        row.label = "KeeperAtADescriptorLimitOf64WithFortyMoreInherited";
        row.descriptor_limit = 64;
        row.more_inherited = 40;
        rows.push_back(row);
    }
    {
        TreeRow row = tree_row("ChildFromBeforeTheFirstToolIsLeftAlone", {"--test-threads", "1"});
        row.tree = Tree::helper_and_exec;
        row.real_tool = true;
        row.expected_stdout = all_passed;
        rows.push_back(row);
    }
    {
        TreeRow row = tree_row(
            "OrphansOfAToolAreReapedAsTheyEnd", {"--test-threads", "1", "stdin"},
            {{"DOUBLE_SLEEP_MS", "600000"}, {"DOUBLE_ORPHANS", "20"}, {"DOUBLE_ORPHAN_MS", "200"}});
        row.tree = Tree::orphans_end;
        row.expected_stdout = "\nrunning 1 test\ntest stdin_body_accepted ... ";
        row.killed_by = SIGINT;
        rows.push_back(row);
    }
    // A tool stopped by a signal is ended and fails its case with a plain message; the run goes
    // on. The bound only keeps a suite that waits in silence from hanging the test.
    for (const auto& [label, signal, message] :
         {std::tuple{"ToolStoppedBySigttinFailsItsCase", SIGTTIN,
                     "the tool was stopped by SIGTTIN (it read from the terminal outside the "
                     "terminal's foreground) and was ended"},
          std::tuple{"ToolStoppedBySigttouFailsItsCase", SIGTTOU,
                     "the tool was stopped by SIGTTOU (it wrote to the terminal, or set it, "
                     "outside the terminal's foreground) and was ended"},
          std::tuple{"ToolStoppedBySigstopFailsItsCase", SIGSTOP,
                     "the tool was stopped by signal 19 and was ended"}}) {
        TreeRow row = tree_row(
            label, {"--test-threads", "1", "stdin"},
            {{"DOUBLE_STOP_SIGNAL", std::to_string(signal)}, {"CASERUN_TOOL_TIMEOUT", "60"}});
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one(
                "stdin_body_accepted",
                abort_block("stdin_body_accepted",
                            source_location("launcher/run_captured.cpp", "fail(stopped_message"),
                            std::string(message) + "; stdout= stderr="),
                2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        TreeRow row =
            tree_row("NothingLeftAtANormalEnd", {"--test-threads", "1", "stdin"}, scheduling);
        row.expected_stdout = stdin_passed;
        row.nothing_left_at_once = true;
        rows.push_back(row);
        const NonTextFailure failing = non_text_failure(0);
        row = tree_row("NothingLeftAtAFailingEnd", {"--test-threads", "1", "stdin"}, failing.env);
        row.expected_stdout = failing.make_expected_stdout();
        row.exit_code = 101;
        row.nothing_left_at_once = true;
        rows.push_back(row);
        row = tree_row("NothingLeftAtAnInterrupt", {"--test-threads", "1", "stdin"},
                       {{"DOUBLE_SLEEP_MS", "600000"}});
        row.tree = Tree::interrupted;
        row.expected_stdout = "\nrunning 1 test\ntest stdin_body_accepted ... ";
        row.killed_by = SIGINT;
        row.nothing_left_at_once = true;
        rows.push_back(row);
    }
    return rows;
}

struct ProcessFacts {
    pid_t parent = 0;
    char state = 0;
    unsigned long long start = 0;
    std::string name;
};

// What /proc says of process `pid`; state 0 when there is no such process.
ProcessFacts facts_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    ProcessFacts facts;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return facts;
    const std::size_t open = text.find('(');
    facts.name = text.substr(open + 1, text.rfind(')') - open - 1);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skipped;
    fields >> facts.state >> facts.parent;
    for (int field = 5; field < 22; ++field)
        fields >> skipped;
    fields >> facts.start;
    return facts;
}

bool alive(const Recorded& process) {
    const ProcessFacts facts = facts_of(static_cast<pid_t>(process.pid));
    return facts.state != 0 && facts.state != 'Z' && facts.start == process.start;
}

std::vector<pid_t> children_of(pid_t parent, char state = 0) {
    std::vector<pid_t> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        const ProcessFacts facts = facts_of(pid);
        if (facts.parent == parent && (state == 0 || facts.state == state))
            children.push_back(pid);
    }
    return children;
}

// The CPU time process `pid` has used, in clock ticks.
long long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    long long user = 0;
    long long system = 0;
    fields >> user >> system;
    return user + system;
}

// What each descriptor of process `pid` leads to, as "<number> <target>" lines.
std::vector<std::string> descriptors_of(pid_t pid) {
    std::vector<std::string> lines;
    const fs::path directory = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code gone;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, gone)) {
        std::error_code unreadable;
        const fs::path target = fs::read_symlink(entry.path(), unreadable);
        lines.push_back(entry.path().filename().string() + " " + target.string());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string read_all(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// Polls `condition` for at most `limit`: a hang guard, far beyond what the step takes.
template <class Condition>
bool within(std::chrono::seconds limit, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The keeper, a child of the suite's `suite`; 0 while there is none.
pid_t keeper_of(pid_t suite) {
    for (const pid_t candidate : children_of(suite)) {
        if (facts_of(candidate).name == "caserun-keeper")
            return candidate;
    }
    return 0;
}

// What the test has been handed of the suite's, living or ended, each as "<pid> <name> <state>":
// nothing, when the suite reaped each process it started before it ended.
std::vector<std::string> children_handed_over() {
    std::vector<std::string> children;
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD)
        return children;
    for (const pid_t child : children_of(::getpid())) {
        const ProcessFacts facts = facts_of(child);
        children.push_back(std::to_string(child) + " " + facts.name + " " + facts.state);
    }
    if (children.empty())
        children.push_back("a child /proc no longer shows");
    return children;
}

// A process of the test's in a group of its own, which the suite must never signal.
pid_t start_unrelated_group() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        for (;;)
            ::pause();
    }
    return child;
}

// The row's private directories, and the end of everything a row left.
class TreeWork : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        char pattern[] = "/tmp/tree-table-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        for (const fs::path& folder : {temporary(), pids(), orphans(), helpers()})
            fs::create_directories(folder);
    }

    void TearDown() override {
        // Whatever the suite or the row left, the test does not: every child of the test's is
        // ended and reaped.
        for (const pid_t child : children_of(::getpid())) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        fs::remove_all(work_);
    }

    fs::path temporary() const { return work_ / "tmp"; }
    fs::path pids() const { return work_ / "pids"; }
    fs::path orphans() const { return work_ / "orphans"; }
    fs::path helpers() const { return work_ / "helpers"; }

    std::vector<std::string> environment(const TreeRow& row) const {
        FaultSettings settings = {
            {"TMPDIR", temporary().string()},
            {"CASERUN_BIN_vorn", row.real_tool ? vorn_program() : helper_program("tool_double")},
            {"CASERUN_BACKTRACE", "0"},
            {"DOUBLE_PID_DIR", pids().string()},
            {"DOUBLE_ORPHAN_PID_DIR", orphans().string()},
            {"TERM", "dumb"},
        };
        settings.insert(settings.end(), row.env.begin(), row.env.end());
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name.rfind("CASERUN_", 0) == 0 || name.rfind("DOUBLE_", 0) == 0 ||
                name.rfind("TEST_", 0) == 0 || name.rfind("XML_", 0) == 0 || name == "TERM" ||
                name == "TMPDIR") {
                continue;
            }
            entries.push_back(text);
        }
        for (const auto& [name, value] : settings)
            entries.push_back(name + "=" + value);
        return entries;
    }

    fs::path work_;
};

class TreeTest : public TreeWork, public ::testing::WithParamInterface<TreeRow> {};

TEST_P(TreeTest, EndsWhatItsToolsStartedAndNothingElse) {
    const TreeRow& row = GetParam();
    std::string suite = helper_program("intake_suite");
    std::vector<std::string> arguments{suite};
    arguments.insert(arguments.end(), row.args.begin(), row.args.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment(row);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t unrelated = 0;
    int watched[2] = {-1, -1};
    const fs::path record_file = work_ / "record";
    if (row.tree == Tree::descriptors_inherited) {
        unrelated = start_unrelated_group();
        ASSERT_GT(unrelated, 0);
        ASSERT_TRUE(within(60s, [&] { return facts_of(unrelated).state != 0; }));
        const std::int64_t record = unrelated;
        std::ofstream(record_file, std::ios::binary)
            .write(reinterpret_cast<const char*>(&record), sizeof record);
        ASSERT_EQ(::pipe2(watched, O_CLOEXEC), 0);
    }
    const std::string helper = helper_program("tool_double");
    int out[2];
    int error[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(error, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(error[1], 2);
        ::signal(SIGINT, SIG_DFL);
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (row.tree == Tree::descriptors_inherited) {
            const int record = ::open(record_file.c_str(), O_RDONLY);
            ::dup2(record, 3);
            ::dup2(watched[1], 4);
            const int null = ::open("/dev/null", O_RDWR);
            for (int fd = 6; fd < 6 + row.more_inherited; ++fd)
                ::dup2(null, fd);
            if (null < 6 || null >= 6 + row.more_inherited)
                ::close(null);
            ::close(5);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = row.descriptor_limit;
            if (limit.rlim_max < limit.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(124);
        }
        if (row.tree == Tree::helper_and_exec) {
            // `helper & exec suite`: the helper is the suite's child from before its start.
            if (::fork() == 0) {
                // Holding none of the suite's outputs, which the test reads to their end.
                const int null = ::open("/dev/null", O_RDWR);
                for (int stream = 0; stream < 3; ++stream)
                    ::dup2(null, stream);
                const std::string role = "DOUBLE_ROLE=grandchild";
                const std::string wait = "DOUBLE_GRANDCHILD_MS=600000";
                const std::string where = "DOUBLE_PID_DIR=" + helpers().string();
                char* const helper_argv[] = {const_cast<char*>(helper.c_str()), nullptr};
                char* const helper_env[] = {const_cast<char*>(role.c_str()),
                                            const_cast<char*>(wait.c_str()),
                                            const_cast<char*>(where.c_str()), nullptr};
                ::execve(helper.c_str(), helper_argv, helper_env);
                ::_exit(127);
            }
            while (recorded_pids(helpers()).empty())
                ::usleep(2000);
        }
        ::execve(suite.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(error[1]);
    if (watched[1] != -1)
        ::close(watched[1]);
    std::string out_text;
    std::string error_text;
    std::thread out_reader([&] { out_text = read_all(out[0]); });
    std::thread error_reader([&] { error_text = read_all(error[0]); });

    if (row.tree == Tree::descriptors_inherited) {
        pid_t keeper = 0;
        EXPECT_TRUE(within(60s, [&] {
            keeper = keeper_of(child);
            return keeper != 0 && recorded_pids(pids()).size() == 1;
        }));
        if (keeper != 0) {
            // Its socket, and the tool's process descriptor once the tool's record is read.
            std::vector<std::string> held;
            within(10s, [&] {
                held = descriptors_of(keeper);
                for (std::string& line : held) {
                    if (line.find(" socket:[") != std::string::npos)
                        line = line.substr(0, line.find(' ')) + " socket";
                }
                return held.size() >= 5;
            });
            EXPECT_EQ(held, (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null",
                                                      "3 socket", "4 anon_inode:[pidfd]"}));
            // A keeper that rests uses next to no processor time; one that spins, all of it.
            const long long before = cpu_ticks(keeper);
            std::this_thread::sleep_for(1s);
            EXPECT_LT(cpu_ticks(keeper) - before, ::sysconf(_SC_CLK_TCK) / 4) << "the keeper spins";
        }
    }
    if (row.tree == Tree::orphans_end) {
        EXPECT_TRUE(within(60s, [&] {
            return recorded_pids(pids()).size() == 1 && recorded_pids(orphans()).size() == 20;
        }));
        const std::vector<Recorded> left = recorded_pids(orphans());
        EXPECT_TRUE(within(60s, [&] { return std::none_of(left.begin(), left.end(), alive); }));
        // Ended, each is reaped soon; the tool still runs.
        EXPECT_TRUE(within(10s, [&] { return children_of(child, 'Z').empty(); }))
            << children_of(child, 'Z').size() << " zombies stay";
        const std::vector<Recorded> tools = recorded_pids(pids());
        EXPECT_TRUE(std::all_of(tools.begin(), tools.end(), alive));
        ::kill(child, SIGINT);
    }
    if (row.tree == Tree::interrupted) {
        EXPECT_TRUE(within(60s, [&] { return recorded_pids(pids()).size() == 1; }));
        ::kill(child, SIGINT);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (row.nothing_left_at_once) {
        EXPECT_EQ(children_handed_over(), std::vector<std::string>{})
            << "the suite left processes of its own to the one that waits for it";
    }
    out_reader.join();
    error_reader.join();
    ::close(out[0]);
    ::close(error[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
        GTEST_SKIP() << "no descriptor limit of " << row.descriptor_limit << " may be set here";

    if (row.killed_by != 0)
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.killed_by) << status;
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.exit_code) << status;
    EXPECT_TRUE(same_bytes(out_text, row.expected_stdout)) << out_text;
    EXPECT_EQ(error_text, "");
    const std::vector<Recorded> tools = recorded_pids(pids());
    EXPECT_TRUE(within(60s, [&] { return std::none_of(tools.begin(), tools.end(), alive); }))
        << "tools left running";
    EXPECT_TRUE(fs::is_empty(temporary())) << "scratch homes left behind";
    if (row.tree == Tree::descriptors_inherited) {
        const ProcessFacts group = facts_of(unrelated);
        EXPECT_TRUE(group.state != 0 && group.state != 'Z') << "an unrelated group was killed";
        // Nothing holds the inherited pipe once the suite has ended: the keeper went with it.
        EXPECT_EQ(read_all(watched[0]), "");
        ::close(watched[0]);
        EXPECT_TRUE(within(10s, [&] {
            for (const pid_t candidate : children_of(::getpid())) {
                if (facts_of(candidate).name == "caserun-keeper" &&
                    facts_of(candidate).state != 'Z') {
                    return false;
                }
            }
            return true;
        })) << "the keeper outlived the suite";
    }
    if (row.tree == Tree::helper_and_exec) {
        const std::vector<Recorded> helpers_left = recorded_pids(helpers());
        ASSERT_EQ(helpers_left.size(), 1u);
        EXPECT_TRUE(alive(helpers_left[0])) << "the suite ended a child it did not start";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TreeTest, ::testing::ValuesIn(tree_rows()), ByLabel());

// A freed number is never signalled: the keeper is held (stopped) while the suite is killed
// outright and its tool is ended and reaped, and the tool's number is then given to a process
// that leads a group of its own; let go, the keeper must leave that group alone. In a private
// process-id namespace, whose first process (the namespace's init) runs the row and chooses
// the next number through ns_last_pid.
enum ReusedNumber : int { left_alone = 0, signalled = 1, cannot_run_here = 2 };

ReusedNumber run_reused_number_row(const std::string& suite, std::vector<std::string> entries,
                                   const fs::path& pids) {
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t run = ::fork();
    if (run == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        char* const argv[] = {const_cast<char*>(suite.c_str()), const_cast<char*>("stdin"),
                              nullptr};
        ::execve(suite.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // The tool and the grandchild it starts in its group.
    if (!within(60s, [&] { return recorded_pids(pids).size() == 2; }))
        return cannot_run_here;
    pid_t tool = 0;
    for (const Recorded& recorded : recorded_pids(pids)) {
        if (facts_of(static_cast<pid_t>(recorded.pid)).parent == run)
            tool = static_cast<pid_t>(recorded.pid);
    }
    pid_t keeper = 0;
    if (!within(60s, [&] {
            keeper = keeper_of(run);
            return keeper != 0;
        })) {
        return cannot_run_here;
    }
    ::kill(keeper, SIGSTOP);
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
    // The tool is this process's now; ended and reaped, its number is free.
    if (!within(60s, [&] { return facts_of(tool).parent == ::getpid(); }))
        return cannot_run_here;
    // The tool's group too: a zombie of it would keep the number in use.
    ::kill(-tool, SIGKILL);
    within(60s, [&] {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        return facts_of(tool).state == 0 && children_of(::getpid(), 'Z').empty();
    });
    pid_t reused = 0;
    for (int attempt = 0; attempt < 100 && reused != tool; ++attempt) {
        std::ofstream("/proc/sys/kernel/ns_last_pid") << tool - 1;
        reused = ::fork();
        if (reused == 0) {
            ::setsid();
            for (;;)
                ::pause();
        }
        if (reused != tool) {
            ::kill(reused, SIGKILL);
            ::waitpid(reused, nullptr, 0);
        }
    }
    if (reused != tool)
        return cannot_run_here;
    ::kill(keeper, SIGCONT);
    within(60s, [&] { return ::waitpid(keeper, nullptr, WNOHANG) == keeper; });
    const ReusedNumber verdict = ::waitpid(reused, nullptr, WNOHANG) == 0 ? left_alone : signalled;
    ::kill(reused, SIGKILL);
    ::waitpid(reused, nullptr, 0);
    return verdict;
}

TEST_F(TreeWork, ANumberFreedMeanwhileIsNeverSignalled) {
    TreeRow settings = tree_row(
        "ReusedNumber", {}, {{"DOUBLE_SLEEP_MS", "600000"}, {"DOUBLE_GRANDCHILD_MS", "600000"}});
    const std::string suite = helper_program("intake_suite");
    std::vector<std::string> entries = environment(settings);
    const pid_t outer = ::fork();
    ASSERT_NE(outer, -1);
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            ::_exit(cannot_run_here);
        const pid_t init = ::fork();
        if (init == 0) {
            // The namespace's own /proc, where its numbers are.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", 0, nullptr) != 0) {
                ::_exit(cannot_run_here);
            }
            ::_exit(run_reused_number_row(suite, entries, pids()));
        }
        int status = 0;
        ::waitpid(init, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : cannot_run_here);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == cannot_run_here)
        GTEST_SKIP() << "no private process-id namespace with ns_last_pid here";
    EXPECT_EQ(WEXITSTATUS(status), left_alone) << "the keeper signalled a freed number";
}

// A tool that uses the terminal the suite runs in: a shell in a tmux pane runs the suite in
// its foreground, as a user does, and the tool reads a line the test types into the pane, or
// writes to the pane under `stty tostop`.
struct TerminalRow {
    std::string label;
    FaultSettings env;
    // What the test types once the tool runs.
    std::string typed;
};

void PrintTo(const TerminalRow& row, std::ostream* out) {
    *out << row.label;
}

std::string quoted(const std::string& text) {
    std::string shell = "'";
    for (const char c : text)
        shell += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return shell + "'";
}

class TerminalTest : public TreeWork, public ::testing::WithParamInterface<TerminalRow> {
  protected:
    void TearDown() override {
        if (!tmux_.empty())
            (void)std::system((tmux_ + " kill-server >/dev/null 2>&1").c_str());
        TreeWork::TearDown();
    }

    std::string tmux_;
};

TEST_P(TerminalTest, ToolUsesTheTerminalAsFromTheShell) {
    const TerminalRow& row = GetParam();
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    tmux_ = "tmux -S " + quoted((work_ / "tmux.sock").string()) + " -f /dev/null";
    TreeRow settings = tree_row(row.label, {}, with(scheduling, row.env));
    std::string script = "stty tostop\nenv -i";
    for (const std::string& entry : environment(settings)) {
        if (entry.rfind("TMUX", 0) != 0)
            script += " " + quoted(entry);
    }
    const fs::path status = work_ / "status";
    script += " " + quoted(helper_program("intake_suite")) + " --test-threads 1 stdin >" +
              quoted((work_ / "out").string()) + " 2>" + quoted((work_ / "err").string()) +
              "\necho $? >" + quoted((work_ / "status.part").string()) + "\nmv " +
              quoted((work_ / "status.part").string()) + " " + quoted(status.string()) +
              "\nexec sleep 600\n";
    std::ofstream(work_ / "run.sh", std::ios::binary) << script;
    ASSERT_EQ(std::system((tmux_ + " new-session -d -s row -x 120 -y 30 /bin/sh " +
                           quoted((work_ / "run.sh").string()))
                              .c_str()),
              0);
    if (!row.typed.empty()) {
        ASSERT_TRUE(within(60s, [&] { return recorded_pids(pids()).size() == 1; }));
        ASSERT_EQ(
            std::system((tmux_ + " send-keys -t row " + quoted(row.typed) + " Enter").c_str()), 0);
    }
    // A tool stopped because it is outside the terminal's foreground would hold the suite
    // forever; the guard only ends the wait.
    EXPECT_TRUE(within(60s, [&] { return fs::exists(status); })) << "the run hangs";
    EXPECT_EQ(read_whole_file(status.string()), "0\n");
    EXPECT_TRUE(same_bytes(read_whole_file((work_ / "out").string()), stdin_passed));
    EXPECT_EQ(read_whole_file((work_ / "err").string()), "");
    const std::vector<Recorded> tools = recorded_pids(pids());
    EXPECT_TRUE(within(60s, [&] { return std::none_of(tools.begin(), tools.end(), alive); }))
        << "tools left running";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TerminalTest,
    ::testing::Values(TerminalRow{"ToolReadsTheTerminal", {{"DOUBLE_TTY_READ", "1"}}, "typed"},
                      TerminalRow{
                          "ToolWritesTheTerminalUnderTostop",
                          {{"DOUBLE_TTY_WRITE_HEX", tool_double::to_hex("from the tool\r\n")}},
                          ""}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
