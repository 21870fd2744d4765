// A failed case's evidence where the host makes it hard, end to end: the suite runs its case
// against a failing double while an evidence folder is asked for, as a user whom modes bind,
// on a file system too small for the home, under a memory limit, and with a tool that dies of
// a signal. Each row names the files the folder must hold, byte for byte, and what standard
// error must say. The programs run from a folder of the test's own, which another user can
// reach.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher.h"
#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

// A sanitized program reserves terabytes of address space for its shadow memory as it starts, so
// it cannot start at all under a limit on its address space.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

// How the suite is started.
enum class Wrapper {
    none,
    // As nobody, when the test runs as root (else as the test's own user).
    other_user,
    // With the evidence folder on a tmpfs of 64 KiB of its own (root only); the folder is
    // copied out before the mount goes.
    small_file_system,
    // With its address space limited to 700 MiB: a 200 MB output held once fits with room
    // to spare (the same run without evidence fits in 600 MiB), held twice it does not.
    memory_limit,
};

struct EvidenceRow {
    std::string label;
    std::vector<std::pair<std::string, std::string>> env;
    Wrapper wrapper = Wrapper::none;
    // Files of "<evidence>/stdin_body_accepted" and their whole bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Files that must not be there.
    std::vector<std::string> absent;
    // Standard error's lines, "<evidence>" for the evidence folder; a line ending in "..."
    // is compared up to there.
    std::vector<std::string> stderr_lines;
    // The size of "stdout.txt", where its bytes are too many to compare.
    std::size_t stdout_size = 0;
    // The JUnit file holds this text.
    std::string junit_holds;
};

EvidenceRow make_row(std::string label, std::vector<std::pair<std::string, std::string>> env) {
    EvidenceRow row;
    row.label = std::move(label);
    row.env = std::move(env);
    return row;
}

void PrintTo(const EvidenceRow& row, std::ostream* out) {
    *out << row.label;
}

const std::string kept_note =
    "note: the home of failed case 'stdin_body_accepted' is kept in "
    "<evidence>/stdin_body_accepted/home";

std::string nested(int depth) {
    std::string path = "d";
    for (int level = 1; level < depth; ++level)
        path += "/d";
    return path;
}

std::vector<EvidenceRow> evidence_rows() {
    std::vector<EvidenceRow> rows;
    {
        // Modes bind the suite's user: the directory the tool shut is opened up, kept and
        // then gone from the temporary directory.
        EvidenceRow row =
            make_row("ModeZeroDirectoryIsKept",
                     {{"DOUBLE_LEAVE_IN_HOME", "cache=000"}, {"DOUBLE_EXIT_CODE", "1"}});
        row.wrapper = Wrapper::other_user;
        row.files = {{"home/cache/entry", "x"}, {"exit_status.txt", "1\n"}};
        row.absent = {"not_kept.txt"};
        row.stderr_lines = {kept_note};
        rows.push_back(row);
    }
    {
        EvidenceRow row =
            make_row("TwoHundredLevelTreeIsKept",
                     {{"DOUBLE_LEAVE_IN_HOME", nested(200) + "=700"}, {"DOUBLE_EXIT_CODE", "1"}});
        row.files = {{"home/" + nested(200) + "/entry", "x"}};
        row.absent = {"not_kept.txt"};
        row.stderr_lines = {kept_note};
        rows.push_back(row);
    }
    {
        // Forty files of a page each do not fit beside the description, which is written
        // first and so is whole; one warning says what is missing.
        std::string many;
        for (int number = 1; number <= 40; ++number)
            many += (many.empty() ? "f" : ",f") + std::to_string(number) + "=700";
        EvidenceRow row = make_row("FullFileSystemKeepsTheDescriptionWhole",
                                   {{"DOUBLE_LEAVE_IN_HOME", many}, {"DOUBLE_EXIT_CODE", "1"}});
        row.wrapper = Wrapper::small_file_system;
        row.files = {{"exit_status.txt", "1\n"},
                     {"stdin.txt", "stdin reminder body"},
                     {"stdout.txt", "out\n"},
                     {"stderr.txt", "err\n"},
                     {"environment.txt",
                      "DRELK_HOME=<evidence>/stdin_body_accepted/home/drelk\n"
                      "HOME=<evidence>/stdin_body_accepted/home\n"
                      "USERPROFILE=<evidence>/stdin_body_accepted/home\n"}};
        row.stderr_lines = {
            "warning: the evidence of failed case 'stdin_body_accepted' is not "
            "whole: <evidence>/stdin_body_accepted/...",
            kept_note};
        rows.push_back(row);
    }
    {
        // The output is held once, by the case; the evidence writes it from there.
        EvidenceRow row = make_row("HugeOutputUnderAMemoryLimit",
                                   {{"DOUBLE_STDOUT_COUNT", std::to_string(200 * 1000 * 1000)},
                                    {"DOUBLE_STDOUT_HEX", ""},
                                    {"DOUBLE_FILL_HEX", "41"},
                                    {"DOUBLE_EXIT_CODE", "1"}});
        row.wrapper = Wrapper::memory_limit;
        row.stdout_size = 200 * 1000 * 1000;
        row.files = {{"exit_status.txt", "1\n"}};
        row.stderr_lines = {kept_note};
        rows.push_back(row);
    }
    {
        EvidenceRow row = make_row("ToolKilledBySignalIsNamed", {{"DOUBLE_SIGNAL", "11"}});
        row.files = {{"exit_status.txt", "killed by signal 11 (SIGSEGV)\n"}};
        row.stderr_lines = {kept_note};
        row.junit_holds = "the tool's last run ended: killed by signal 11 (SIGSEGV)";
        rows.push_back(row);
    }
    return rows;
}

class FailedCaseEvidencePosix : public ::testing::TestWithParam<EvidenceRow> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/evidence-rows-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        ASSERT_EQ(::chmod(work_.c_str(), 0755), 0);
        fs::create_directories(work_ / "bin");
        fs::create_directories(work_ / "tmp");
        for (const char* name : {"intake_suite", "tool_double"})
            fs::copy_file(helper_program(name), work_ / "bin" / name);
    }
    void TearDown() override {
        std::error_code error;
        // What another user left shut is opened for the removal.
        for (auto it = fs::recursive_directory_iterator(
                 work_, fs::directory_options::skip_permission_denied, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(work_, error);
    }

    fs::path evidence() const { return work_ / "evidence"; }

    // Runs the suite's failing case as `row` says; returns its exit status.
    int run_suite(const EvidenceRow& row, std::string& error_text) {
        const bool root = ::geteuid() == 0;
        LaunchDescription run;
        run.program = "/bin/sh";
        // The report goes to a file: with a huge output it is huge too.
        std::string script = "\"$@\" >\"$0\"";
        add_args(run, {"-c"});
        if (row.wrapper == Wrapper::small_file_system) {
            script =
                "mount -t tmpfs -o size=64k,mode=0755 tmpfs \"$EVIDENCE\" || exit 125\n"
                "\"$@\" >\"$0\"\nstatus=$?\ncp -R \"$EVIDENCE\" \"$EVIDENCE.seen\"\n"
                "exit $status\n";
            run.program = "/usr/bin/unshare";
            add_args(run, {"--mount", "--propagation", "private", "/bin/sh", "-c"});
        }
        add_arg(run, script);
        add_arg(run, (work_ / "report.txt").string());
        if (row.wrapper == Wrapper::other_user && root) {
            add_args(run, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                           "--"});
        }
        if (row.wrapper == Wrapper::memory_limit)
            add_args(run, {"/usr/bin/prlimit", "--as=734003200", "--"});
        add_arg(run, (work_ / "bin" / "intake_suite").string());
        add_args(run, {"--test-threads", "1", "--exact", "stdin_body_accepted"});
        set_env(run, "CASERUN_BIN_vorn", (work_ / "bin" / "tool_double").string());
        set_env(run, "CASERUN_EVIDENCE_DIR", evidence().string());
        set_env(run, "EVIDENCE", evidence().string());
        set_env(run, "TEST_UNDECLARED_OUTPUTS_DIR", "");
        set_env(run, "CASERUN_BACKTRACE", "0");
        // A JUnit document is built whole in memory: only where the row reads one.
        if (!row.junit_holds.empty())
            set_env(run, "CASERUN_JUNIT_FILE", (work_ / "junit.xml").string());
        set_env(run, "TMPDIR", (work_ / "tmp").string());
        set_env(run, "DOUBLE_STDOUT_HEX", tool_double::to_hex("out\n"));
        set_env(run, "DOUBLE_STDERR_HEX", tool_double::to_hex("err\n"));
        set_env(run, "DOUBLE_READ_STDIN", "1");
        for (const auto& [name, value] : row.env)
            set_env(run, name, value);
        if (row.wrapper == Wrapper::small_file_system)
            fs::create_directories(evidence());
        if (row.wrapper == Wrapper::other_user && root) {
            EXPECT_EQ(::lchown(work_.c_str(), nobody, nobody), 0);
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_))
                EXPECT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
        }
        PlatformResult<CapturedRun> done = run_captured(run);
        EXPECT_TRUE(done.ok()) << done.error().debug_text();
        if (!done)
            return -1;
        error_text = std::string(done->stderr_bytes.view());
        return static_cast<int>(done->status);
    }

    fs::path work_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_P(FailedCaseEvidencePosix, KeepsWhatTheRowNames) {
    const EvidenceRow& row = GetParam();
    if (row.wrapper == Wrapper::small_file_system && ::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    if (row.wrapper == Wrapper::memory_limit && sanitized_build)
        GTEST_SKIP() << "a sanitized suite cannot start under a limit on its address space: the "
                        "plain build runs this row";
    std::string error_text;
    const int status = run_suite(row, error_text);
    if (status == 125 && row.wrapper == Wrapper::small_file_system)
        GTEST_SKIP() << "no tmpfs may be mounted here: " << error_text;
    EXPECT_EQ(status, 101) << error_text;
    const std::string report = read_whole_file((work_ / "report.txt").string());
    EXPECT_TRUE(
        report.ends_with("test result: FAILED. 0 passed; 1 failed; 0 ignored; 0 "
                         "measured; 2 filtered out; finished in " +
                         report.substr(report.rfind(' ') + 1)))
        << report.substr(report.size() > 300 ? report.size() - 300 : 0);

    const fs::path seen =
        row.wrapper == Wrapper::small_file_system ? work_ / "evidence.seen" : evidence();
    const fs::path folder = seen / "stdin_body_accepted";
    const auto with_paths = [&](std::string text) {
        for (std::size_t at; (at = text.find("<evidence>")) != std::string::npos;)
            text.replace(at, 10, evidence().string());
        return text;
    };
    for (const auto& [name, bytes] : row.files)
        EXPECT_EQ(read_whole_file((folder / name).string()), with_paths(bytes)) << name;
    for (const std::string& name : row.absent)
        EXPECT_FALSE(fs::exists(folder / name)) << name << ": " << read_whole_file(folder / name);
    if (row.stdout_size != 0) {
        std::error_code error;
        EXPECT_EQ(fs::file_size(folder / "stdout.txt", error), row.stdout_size);
    }
    const std::vector<std::string> lines = lines_of(error_text);
    ASSERT_EQ(lines.size(), row.stderr_lines.size()) << error_text;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string expected = with_paths(row.stderr_lines[at]);
        if (expected.ends_with("...")) {
            expected.resize(expected.size() - 3);
            EXPECT_TRUE(lines[at].starts_with(expected)) << lines[at];
        } else {
            EXPECT_EQ(lines[at], expected);
        }
    }
    if (!row.junit_holds.empty()) {
        const std::string junit = read_whole_file((work_ / "junit.xml").string());
        EXPECT_NE(junit.find(row.junit_holds), std::string::npos) << junit;
    }
    // The home is gone from where it was made.
    EXPECT_TRUE(fs::is_empty(work_ / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(Rows, FailedCaseEvidencePosix, ::testing::ValuesIn(evidence_rows()),
                         ByLabel());

}  // namespace
}  // namespace caserun::testing
