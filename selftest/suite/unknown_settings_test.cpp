// A misspelled setting as a user meets it: the suite itself, run with the variable, warns on
// standard error and leaves its report as it was. And the list of our variables against what
// the product reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/setting_names.h"
#include "launcher/tool_lookup.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {
namespace {

bool listed(std::string_view name) {
    const auto names = setting_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Every `"CASERUN_..."` literal in the product's sources: the names it reads, and the prefixes
// it builds names from.
std::vector<std::string> product_literals() {
    std::vector<std::string> found;
    for (const char* folder : {"base", "launcher", "scratch", "runner", "suite", "tests"}) {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(join(source_dir(), folder))) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const std::string text = read_whole_file(entry.path().string());
            for (std::size_t at = text.find("\"CASERUN_"); at != std::string::npos;
                 at = text.find("\"CASERUN_", at + 1)) {
                std::size_t end = at + 1;
                while (end < text.size() &&
                       (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                    ++end;
                if (end < text.size() && text[end] == '"')
                    found.push_back(text.substr(at + 1, end - at - 1));
            }
        }
    }
    return found;
}

TEST(SettingList, HoldsEveryVariableTheProductReads) {
    const std::vector<std::string> literals = product_literals();
    // The list itself is among the sources; the tool lookup's prefix is one of the literals.
    EXPECT_GT(literals.size(), setting_names().size());
    for (const std::string& literal : literals) {
        const auto names = setting_names();
        const bool prefix_of_one = std::any_of(names.begin(), names.end(), [&](std::string_view n) {
            return n.size() > literal.size() && n.starts_with(literal) && literal.ends_with('_');
        });
        EXPECT_TRUE(listed(literal) || prefix_of_one) << literal << " is not in base/setting_names";
    }
    // The names built from parts: the tool's variable and this build's wrapper variable.
    EXPECT_TRUE(listed(std::string(tool_path_variable_prefix) + "vorn"));
    EXPECT_TRUE(listed(wrapper_variable_name())) << wrapper_variable_name();
}

struct SuiteOutput {
    std::uint32_t status = 0;
    std::string out;
    std::string err;
};

// The suite with `arguments` against the bundled vorn, and `extra` set; a start that Wine
// refuses under load (ERROR_INTERNAL_ERROR) is tried again.
SuiteOutput run_suite(const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& extra) {
    LaunchDescription description;
    description.program = suite_program();
    description.arguments = arguments;
    set_env(description, "CASERUN_BIN_vorn", vorn_program());
    for (const char* name :
         {"CASERUN_TOTAL_SHARDS", "CASERUN_SHARD_INDEX", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
          "TESTBRIDGE_TEST_ONLY", "CASERUN_JUNIT_FILE", "XML_OUTPUT_FILE", "CASERUN_NO_CAPTURE",
          "CASERUN_SHUFFLE", "CASERUN_SHUFFLE_SEED", "CASERUN_BACKTRACE"}) {
        set_env(description, name, "");
    }
    for (const auto& [name, value] : extra)
        set_env(description, name, value);
    CapturedRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = run_or_fail(description);
        if (run.stdout_bytes.find("code: 1359,") == std::string::npos)
            break;
    }
    return SuiteOutput{run.status, run.stdout_bytes, run.stderr_bytes};
}

// `finished in 0.05s` and the like: the duration, which no two runs share, taken out.
std::string without_duration(const std::string& report) {
    const std::size_t at = report.rfind("finished in ");
    return at == std::string::npos ? report : report.substr(0, at);
}

std::string warning(std::string_view name, std::string_view nearest) {
    return "warning: `" + std::string(name) +
           "` is not a variable this suite reads, so it changes nothing; did you mean `" +
           std::string(nearest) + "`?\n";
}

TEST(MisspelledSetting, WarnsOnStandardErrorAndLeavesTheReport) {
    const std::vector<std::vector<std::string>> runs = {
        {"--list"}, {"--exact", "no_such_case"}, {"--test-threads", "1"}};
    for (const std::vector<std::string>& arguments : runs) {
        const SuiteOutput plain = run_suite(arguments, {});
        EXPECT_EQ(plain.err, "") << arguments.front();
        for (const auto& [name, nearest] : std::vector<std::pair<std::string, std::string>>{
                 {"CASERUN_BIN_VORN_", "CASERUN_BIN_vorn"},
                 {"CASERUN_BIN_vron", "CASERUN_BIN_vorn"},
                 {"CASERUN_TOOL_TIMOUT", "CASERUN_TOOL_TIMEOUT"}}) {
            const SuiteOutput warned = run_suite(arguments, {{name, vorn_program()}});
            EXPECT_EQ(warned.err, warning(name, nearest)) << name << " " << arguments.front();
            EXPECT_EQ(without_duration(warned.out), without_duration(plain.out)) << name;
            EXPECT_EQ(warned.status, plain.status) << name;
        }
    }
    // The listing and the empty run have no duration that varies: whole bytes.
    EXPECT_EQ(run_suite({"--list"}, {{"CASERUN_BIN_vron", "x"}}).out,
              "message_file_body_accepted: test\npositional_mangled_body_rejected: test\n"
              "stdin_body_accepted: test\n\n3 tests, 0 benchmarks\n");
    EXPECT_EQ(run_suite({"--exact", "no_such_case"}, {{"CASERUN_TOOL_TIMOUT", "5"}}).out,
              "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; "
              "3 filtered out; finished in 0.00s\n\n");
    const SuiteOutput passed = run_suite({"--test-threads", "1"}, {{"CASERUN_BIN_vron", "x"}});
    EXPECT_EQ(without_duration(passed.out),
              "\nrunning 3 tests\ntest message_file_body_accepted ... ok\n"
              "test positional_mangled_body_rejected ... ok\ntest stdin_body_accepted ... ok\n\n"
              "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; ");
}

// Every variable of the list at once, each with a value the suite takes: no warning, and the
// listing is the same.
TEST(MisspelledSetting, NoneOfOursWarns) {
    ToolFiles files;
    std::vector<std::pair<std::string, std::string>> ours;
    for (const std::string_view name : setting_names()) {
        std::string value = "1";
        if (name == "CASERUN_BIN_vorn")
            value = vorn_program();
        else if (name == "CASERUN_SHARD_INDEX" || name == "CASERUN_PRINT_VERSION")
            value = "0";
        else if (name == "CASERUN_JUNIT_FILE" || name == "CASERUN_EVIDENCE_DIR")
            value = files.path("unused");
        else if (name == "CASERUN_MIN_STACK")
            value = "4194304";
        ours.emplace_back(std::string(name), std::move(value));
    }
    ours.emplace_back("CASERUN_BIN_VORN", vorn_program());
    const SuiteOutput run = run_suite({"--list"}, ours);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, run_suite({"--list"}, {}).out);
    EXPECT_EQ(run.status, 0u);
}

}  // namespace
}  // namespace caserun::testing
