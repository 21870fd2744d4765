// The built `vorn` (`main.cpp`) run as the suite runs it, against a scratch home prepared the
// same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "selftest/support/test_paths.h"
#include "selftest/vorn/vorn_fixture.h"
#include "vorn/alarm_store.h"
#include "vorn/due_time.h"

namespace vorn::testing {
namespace {

// Starts the real executable with its home variables pointed at a scratch home, then checks its
// exit status, its output streams and the store it leaves behind. Each test builds a launch
// description with `vorn_for`, adds arguments or standard input, and passes it to `run`. Accepted
// runs share `expect_scheduled`, while refusals are checked in place, along with the store staying
// empty. The last test starts several processes on one store to show that their appends do not
// overwrite or split each other.
caserun::LaunchDescription vorn_for(const ScratchHome& home) {
    caserun::LaunchDescription vorn;
    vorn.program = caserun::testing::vorn_program();
    caserun::set_env(vorn, "HOME", home.path());
    caserun::set_env(vorn, "USERPROFILE", home.path());
    caserun::set_env(vorn, "DRELK_HOME", home.drelk());
    return vorn;
}

// A failed spawn is recorded as a test failure and yields an empty result, so the caller's checks
// still run.
caserun::CapturedRun run(const caserun::LaunchDescription& vorn) {
    auto run = caserun::run_captured(vorn);
    if (!run.ok()) {
        ADD_FAILURE() << "spawn vorn: " << run.error().debug_text();
        return {};
    }
    return std::move(run).value();
}

// Checks an accepted run and its one stored record; the due time comes from the real clock.
void expect_scheduled(const caserun::CapturedRun& run, const ScratchHome& home,
                      const std::string& body) {
    EXPECT_EQ(run.status, 0u) << run.stderr_bytes;
    const std::string marker = "NEW-ALARM-SCHEDULED test-id due ";
    // `rfind` with position 0 tests for a prefix. This has to stop the helper on a mismatch,
    // because `substr` below throws when the text is shorter than the marker.
    ASSERT_EQ(run.stderr_bytes.rfind(marker, 0), 0u) << run.stderr_bytes;
    // A UTC time such as 2026-12-20T10:00:00Z is 20 characters wide.
    const std::string due = run.stderr_bytes.substr(marker.size(), 20);
    // The clock is passed as 0 because the real one cannot be predicted here; this checks that the
    // text is a well-formed time, not which time it is.
    EXPECT_TRUE(parse_due_time(due, 0).ok()) << due;
    EXPECT_EQ(run.stderr_bytes, marker + due + "\n");
    EXPECT_EQ(run.stdout_bytes, "Alarm test-id is set for " + due + ".\n");
    const std::vector<std::string> lines = lines_of(home.stored());
    ASSERT_EQ(lines.size(), 1u);
    const std::optional<AlarmRecord> record = parse_alarm_record(lines[0]);
    ASSERT_TRUE(record.has_value()) << lines[0];
    EXPECT_EQ(record->id, "test-id");
    EXPECT_EQ(record->due, due);
    EXPECT_EQ(record->body, body);
}

TEST(VornExecutable, AcceptsTheBodyOnStandardInput) {
    const ScratchHome home;
    caserun::LaunchDescription vorn = vorn_for(home);
    caserun::add_args(vorn, {"new-alarm", "test-id", "+1h"});
    caserun::set_stdin(vorn, "stdin reminder body");
    expect_scheduled(run(vorn), home, "stdin reminder body");
}

TEST(VornExecutable, AcceptsTheBodyInAMessageFile) {
    const ScratchHome home;
    const std::string message = home.join("msg.txt");
    // The file ends in a line feed that the stored body must not have.
    ASSERT_TRUE(caserun::write_file(message, "reminder from file\n").ok());
    caserun::LaunchDescription vorn = vorn_for(home);
    caserun::add_args(vorn, {"new-alarm", "test-id", "+1h", "--message-file"});
    caserun::add_arg(vorn, message);
    expect_scheduled(run(vorn), home, "reminder from file");
}

TEST(VornExecutable, TakesAPositionalBodyUnchangedWhateverItsCharacters) {
    const ScratchHome home;
    // Holds UTF-8 sequences of two, three and four bytes. The final backslash matters on Windows,
    // where it stands before the closing quote of the argument and must be doubled to survive.
    const std::string body = "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80 \"quoted\" back\\slash\\";
    caserun::LaunchDescription vorn = vorn_for(home);
    caserun::add_args(vorn, {"new-alarm", "test-id", "+1h", "--"});
    caserun::add_arg(vorn, body);
    expect_scheduled(run(vorn), home, body);
}

TEST(VornExecutable, RefusesTheMangledPositionalBody) {
    const ScratchHome home;
    caserun::LaunchDescription vorn = vorn_for(home);
    caserun::add_args(
        vorn, {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"});
    const caserun::CapturedRun refused = run(vorn);
    EXPECT_EQ(refused.status, 2u);
    // Compares just the start of the stream, so more text may follow this first line.
    EXPECT_EQ(refused.stderr_bytes.rfind(
                  "NEW-ALARM-INVALID: the reminder body \"C:/Program Files/Git/gsd-plan-phase 19\" "
                  "is MSYS-mangled\n",
                  0),
              0u)
        << refused.stderr_bytes;
    EXPECT_EQ(refused.stdout_bytes, "");
    EXPECT_EQ(home.stored(), "");
}

TEST(VornExecutable, WithoutHostConfigurationRefusesAndStoresNothing) {
    const ScratchHome home;
    // `remove` returns false when there was no file, so this also proves that the fixture had
    // created the settings.
    ASSERT_TRUE(std::filesystem::remove(home.settings()));
    caserun::LaunchDescription vorn = vorn_for(home);
    caserun::add_args(vorn, {"new-alarm", "test-id", "+1h", "--", "body"});
    const caserun::CapturedRun refused = run(vorn);
    EXPECT_EQ(refused.status, 2u);
    EXPECT_EQ(
        refused.stderr_bytes,
        "NEW-ALARM-INVALID: no host configuration: there is no file \"" + home.settings() + "\"\n");
    EXPECT_EQ(home.stored(), "");
}

TEST(VornExecutable, ProcessesAppendingAtOnceLoseNothing) {
    constexpr int process_count = 6;
    const ScratchHome home;
    std::vector<std::thread> threads;
    // 99 marks a slot that no thread has filled, so it cannot pass for success. Each thread writes
    // its own element, which needs no lock.
    std::vector<std::uint32_t> statuses(process_count, 99);
    for (int p = 0; p < process_count; ++p) {
        // `p` is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, p] {
            caserun::LaunchDescription vorn = vorn_for(home);
            caserun::add_args(vorn, {"new-alarm", "p" + std::to_string(p), "+1h", "--"});
            caserun::add_arg(vorn, "process " + std::to_string(p) + " " + std::string(4000, 'x'));
            statuses[p] = run(vorn).status;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(statuses, std::vector<std::uint32_t>(process_count, 0));
    std::set<std::string> ids;
    for (const std::string& line : lines_of(home.stored())) {
        const std::optional<AlarmRecord> record = parse_alarm_record(line);
        ASSERT_TRUE(record.has_value()) << line.substr(0, 80);
        // The id carries the process number, so `p3` must come with the body that begins `process
        // 3`; a mix of two records would fail here.
        EXPECT_EQ(record->body, "process " + record->id.substr(1) + " " + std::string(4000, 'x'));
        ids.insert(record->id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(process_count));
    // The set drops repeated ids, so an equal line count shows that no record was stored twice.
    EXPECT_EQ(lines_of(home.stored()).size(), ids.size());
}

}  // namespace
}  // namespace vorn::testing
