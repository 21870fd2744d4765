// The engine settings seen from outside: suites split into shards, the engine's filter, the
// status files, the JUnit file beside an unchanged console report, and the error lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

std::vector<std::string> listed_names(const std::string& listing) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = listing.find(": test\n", start)) != std::string::npos;) {
        names.push_back(listing.substr(start, end - start));
        start = end + 7;
    }
    return names;
}

struct ShardedSuite {
    const char* label;
    const char* program;
    std::vector<std::string> filters;
    int registered;
};

void PrintTo(const ShardedSuite& row, std::ostream* out) {
    *out << row.label;
}

class Sharding : public ::testing::TestWithParam<ShardedSuite> {
  protected:
    SuiteRun run(std::vector<std::string> arguments, EnvList env) {
        env.emplace_back("CASERUN_BIN_vorn", vorn_program());
        for (const std::string& filter : GetParam().filters)
            arguments.push_back(filter);
        return run_suite(GetParam().program, arguments, env);
    }
};

// Every selected case runs in exactly one shard: the one its position in the selected,
// sorted list names; the others count as filtered out.
TEST_P(Sharding, EverySelectedCaseRunsInExactlyOneShard) {
    const SuiteRun listing = run({"--list"}, {});
    ASSERT_EQ(listing.status, 0u) << listing.err;
    const std::vector<std::string> names = listed_names(listing.out);
    ASSERT_FALSE(names.empty());
    for (std::uint64_t total = 1; total <= 5; ++total) {
        for (std::uint64_t index = 0; index < total; ++index) {
            const SuiteRun shard =
                run({"--test-threads", "1"}, {{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                              {"TEST_SHARD_INDEX", std::to_string(index)}});
            std::vector<std::string> part;
            for (std::size_t position = index; position < names.size(); position += total)
                part.push_back(names[position]);
            const int filtered = GetParam().registered - static_cast<int>(part.size());
            std::string expected = "\nrunning " + std::to_string(part.size()) +
                                   (part.size() == 1 ? " test\n" : " tests\n");
            for (const std::string& name : part)
                expected += "test " + name + " ... ok\n";
            expected += summary(true, static_cast<int>(part.size()), 0, 0, filtered);
            EXPECT_EQ(shard.out, expected) << total << " shards, index " << index;
            EXPECT_EQ(shard.status, 0u) << shard.err;
        }
    }
}

// The listing of a shard is what the shard runs; our own variables say the same.
TEST_P(Sharding, ListingShowsTheShardsCases) {
    const std::vector<std::string> names = listed_names(run({"--list"}, {}).out);
    const SuiteRun listing =
        run({"--list"}, {{"CASERUN_TOTAL_SHARDS", "2"}, {"CASERUN_SHARD_INDEX", "1"}});
    std::string expected;
    std::size_t count = 0;
    for (std::size_t position = 1; position < names.size(); position += 2, ++count)
        expected += names[position] + ": test\n";
    expected += (count == 0 ? "" : "\n") + std::to_string(count) +
                (count == 1 ? " test, 0 benchmarks\n" : " tests, 0 benchmarks\n");
    EXPECT_EQ(listing.out, expected);
    EXPECT_EQ(listing.status, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Suites, Sharding,
    ::testing::Values(ShardedSuite{"intake", "intake_suite", {}, 3},
                      ShardedSuite{"fifty", "fifty_suite", {}, 50},
                      ShardedSuite{"fifty_filtered", "fifty_suite", {"case_1", "case_4"}, 50}),
    ByLabel());

struct RefusedCase {
    const char* label;
    EnvList env;
    std::string error;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.label;
}

class RefusedSetting : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSetting, EndsWithTheErrorLineBeforeAnythingRuns) {
    for (const char* mode : {"--list", "--test-threads=1"}) {
        const SuiteRun run = run_sample({mode}, GetParam().env);
        EXPECT_EQ(run.status, 101u);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error: " + GetParam().error + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedSetting,
    ::testing::Values(
        RefusedCase{"index_alone",
                    {{"TEST_SHARD_INDEX", "1"}},
                    "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
        RefusedCase{"index_too_large",
                    {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
                    "TEST_SHARD_INDEX is `2`, should be less than TEST_TOTAL_SHARDS (2)"},
        RefusedCase{"zero_shards",
                    {{"CASERUN_TOTAL_SHARDS", "0"}, {"CASERUN_SHARD_INDEX", "0"}},
                    "CASERUN_TOTAL_SHARDS is `0`, should be at least 1"},
        RefusedCase{"tool_timeout",
                    {{"CASERUN_TOOL_TIMEOUT", "ten"}},
                    "CASERUN_TOOL_TIMEOUT is `ten`, should be a number of seconds such as 30 "
                    "or 2.5"}),
    ByLabel());

class EngineFiles : public ::testing::Test {
  protected:
    ToolFiles files_;
    std::vector<std::string> directory_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files_.directory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(EngineFiles, EngineFilterStatusFileAndPrematureExitFile) {
    const SuiteRun passing = run_sample({"--test-threads", "1"},
                                        {{"TESTBRIDGE_TEST_ONLY", "passes"},
                                         {"TEST_SHARD_STATUS_FILE", files_.path("status")},
                                         {"TEST_PREMATURE_EXIT_FILE", files_.path("premature")}});
    // The engine's filter matches as a positional filter does: any part of the name.
    EXPECT_EQ(passing.out,
              "\nrunning 2 tests\ntest passes ... ok\ntest prints_then_passes ... ok\n" +
                  summary(true, 2, 0, 0, sample_case_count - 2));
    EXPECT_EQ(passing.status, 0u);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"status"});

    // With filters on the command line, the engine's filter narrows their selection.
    const SuiteRun narrowed =
        run_sample({"--test-threads", "1", "passes"}, {{"TESTBRIDGE_TEST_ONLY", "prints"}});
    EXPECT_EQ(narrowed.out, "\nrunning 1 test\ntest prints_then_passes ... ok\n" +
                                summary(true, 1, 0, 0, sample_case_count - 1));
    EXPECT_EQ(narrowed.status, 0u);

    const SuiteRun failing = run_sample({"fails_with_message"},
                                        {{"TEST_PREMATURE_EXIT_FILE", files_.path("premature")}});
    EXPECT_EQ(failing.status, 101u);
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"status"});
}

// The console report is the same byte for byte with or without the file; the file is there
// after a passing and after a failing run, under its name only.
TEST_F(EngineFiles, JunitFileBesideAnUnchangedConsoleReport) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"passes", "--exact"},
          std::vector<std::string>{"--skip", "terminates", "--skip", "late", "--test-threads",
                                   "1"}}) {
        const SuiteRun plain = run_sample(arguments);
        const SuiteRun filed = run_sample(arguments, {{"XML_OUTPUT_FILE", files_.path("out.xml")},
                                                      {"CASERUN_JUNIT_SUITE", "build_a"}});
        EXPECT_EQ(filed.out, plain.out);
        EXPECT_EQ(filed.err, plain.err);
        EXPECT_EQ(filed.status, plain.status);
        EXPECT_EQ(directory_entries(), std::vector<std::string>{"out.xml"});
        const std::string document = read_whole_file(files_.path("out.xml"));
        EXPECT_TRUE(
            document.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<testsuites name=\"build_a\""))
            << document;
        EXPECT_TRUE(document.ends_with("  </testsuite>\n</testsuites>\n")) << document;
    }
}

// Where the readers that link a case to its source run, each case names its file as they take
// it on every platform (relative to the source root, `/` between the components) and its line;
// elsewhere neither, as the Jenkins xUnit schema asks.
TEST_F(EngineFiles, JunitLocationsOnlyWhereTheirReadersRun) {
    const std::string located_case =
        "<testcase classname=\"sample_suite\" name=\"passes\" "
        "file=\"selftest/helpers/sample_suite/sample_cases.cpp\" line=\"38\" time=\"0\"/>\n";
    const std::string plain_case =
        "<testcase classname=\"sample_suite\" name=\"passes\" time=\"0\"/>\n";
    const std::vector<std::pair<EnvList, std::string>> table = {
        {{}, plain_case},
        {{{"GITLAB_CI", "true"}}, located_case},
        {{{"GITHUB_ACTIONS", "true"}}, located_case},
        {{{"CASERUN_JUNIT_LOCATIONS", "1"}}, located_case},
        {{{"CASERUN_JUNIT_LOCATIONS", "0"}, {"GITHUB_ACTIONS", "true"}}, plain_case},
    };
    for (const auto& [variables, expected] : table) {
        EnvList env = variables;
        env.emplace_back("CASERUN_JUNIT_FILE", files_.path("out.xml"));
        const SuiteRun run = run_sample({"--exact", "passes"}, env);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string document = read_whole_file(files_.path("out.xml"));
        EXPECT_NE(document.find("\n    " + expected), std::string::npos)
            << ::testing::PrintToString(variables) << "\n"
            << document;
    }
}

// A path through a file cannot be made: the run ends before it starts, as it always did.
TEST_F(EngineFiles, UnwritableJunitFileEndsTheRunBeforeItStarts) {
    ASSERT_TRUE(write_file(files_.path("a_file"), "x").ok());
    const std::string path = join(join(files_.path("a_file"), "results"), "out.xml");
    const SuiteRun run = run_sample({}, {{"CASERUN_JUNIT_FILE", path}});
    EXPECT_EQ(run.status, 101u);
    EXPECT_EQ(run.out, "");
    const std::string start = "error: cannot write the JUnit file " + path + ": ";
    EXPECT_TRUE(run.err.starts_with(start) && run.err.ends_with("\n") &&
                run.err.find('\n') == run.err.size() - 1 && run.err.size() > start.size() + 1)
        << run.err;
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"a_file"});
}

// The sharding example of the README on a fresh runner: each shard names a file in a results
// folder relative to the current directory that no step has made.
TEST_F(EngineFiles, MissingFoldersOfTheJunitFileAreMade) {
    for (const char* shard : {"0", "1", "2"}) {
        const std::string path = join(join(join(files_.directory(), "results"), "deep"),
                                      std::string("out-") + shard + ".xml");
        const SuiteRun run =
            run_sample({"--exact", "passes", "prints_then_passes"}, {{"CASERUN_TOTAL_SHARDS", "3"},
                                                                     {"CASERUN_SHARD_INDEX", shard},
                                                                     {"CASERUN_JUNIT_FILE", path}});
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(read_whole_file(path).starts_with("<?xml")) << path;
    }
    EXPECT_EQ(directory_entries(), std::vector<std::string>{"results"});
}

}  // namespace
}  // namespace caserun::testing
