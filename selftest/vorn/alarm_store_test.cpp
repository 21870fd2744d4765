// The alarm store: where `new-alarm` looks for the home and the host configuration, where it
// stores the alarm, the exact line it appends, and how a store line is read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/alarm_store.h"
#include "vorn/command_dispatch.h"
#include "vorn/system.h"

namespace vorn::testing {
namespace {

// Names no message source, so the body is taken from the world's standard input.
const std::vector<std::string> stdin_alarm = {"new-alarm", "test-id", "+1h"};

// Calls the command as a function, without starting a process. The context is taken from the world
// anew for each run, so changes made to the world between runs take effect.
ToolOutcome run_with(const FakeWorld& world, const std::vector<std::string>& arguments) {
    return run_vorn(arguments, world.context());
}

// The world's clock stands at 10:00:00, so "+1h" falls due at 11:00:00. Without a fixed clock
// neither the reply nor the stored line could be compared whole.
TEST(StoredRecord, IsOneExactLineWithTheFixedClock) {
    const ScratchHome home;
    FakeWorld world = FakeWorld::for_home(home);
    world.standard_input = "stdin reminder body";
    const ToolOutcome outcome = run_with(world, stdin_alarm);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.standard_output, "Alarm test-id is set for 2026-12-20T11:00:00Z.\n");
    EXPECT_EQ(home.stored(),
              "{\"id\":\"test-id\",\"due\":\"2026-12-20T11:00:00Z\",\"body\":\"stdin reminder "
              "body\",\"created\":\"2026-12-20T10:00:00Z\"}\n");
}

TEST(StoredRecord, EscapesTheBodyAndDropsOnlyTrailingLineEnds) {
    const ScratchHome home;
    const std::string message = home.join("msg.txt");
    ASSERT_TRUE(
        caserun::write_file(message, "say \"hi\" \\ \t\x01 \xE2\x9C\x93\r\nnext\r\n\n").ok());
    FakeWorld world = FakeWorld::for_home(home);
    // The clock counts seconds. Five later than the fixed start gives a creation time of 10:00:05,
    // and "+1s" from there gives 10:00:06 as the due time.
    world.now += 5;
    const ToolOutcome outcome =
        run_with(world, {"new-alarm", "x", "+1s", "--message-file", message});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    // The message ends in "\r\n\n", and all three bytes are dropped. The "\r\n" before "next" lies
    // inside the text and is kept, in escaped form.
    EXPECT_EQ(home.stored(),
              "{\"id\":\"x\",\"due\":\"2026-12-20T10:00:06Z\",\"body\":\"say \\\"hi\\\" \\\\ "
              "\\t\\u0001 \xE2\x9C\x93\\r\\nnext\",\"created\":\"2026-12-20T10:00:05Z\"}\n");
}

TEST(StoredRecord, LaterAlarmsAreAppendedAfterEarlierOnes) {
    const ScratchHome home;
    const FakeWorld world = FakeWorld::for_home(home);
    EXPECT_EQ(run_with(world, {"new-alarm", "first", "+1m", "--", "one"}).exit_code, 0);
    EXPECT_EQ(run_with(world, {"new-alarm", "second", "+2m", "--", "two"}).exit_code, 0);
    const std::vector<std::string> lines = lines_of(home.stored());
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 can match only at the start of the line, so this is a test for a
    // prefix.
    EXPECT_EQ(lines[0].rfind("{\"id\":\"first\",", 0), 0u);
    EXPECT_EQ(lines[1].rfind("{\"id\":\"second\",", 0), 0u);
}

TEST(HomeDirectory, IsHomeThenUserProfileAndAnEmptyValueCountsAsUnset) {
    const ScratchHome home;
    const ScratchHome other;
    FakeWorld world;
    world.standard_input = "body";
    // The empty HOME must be passed over, and the alarm must end up in the home that USERPROFILE
    // names.
    world.environment = {{"HOME", ""}, {"USERPROFILE", home.path()}};
    EXPECT_EQ(run_with(world, stdin_alarm).exit_code, 0);
    EXPECT_EQ(lines_of(home.stored()).size(), 1u);

    // With both set only HOME counts: its home lacks the configuration that USERPROFILE's has.
    ASSERT_EQ(std::filesystem::remove(other.settings()), true);
    // A fallback to USERPROFILE would succeed here, as the first run did, so the refusal shows
    // that a set HOME is final even when its home is unusable.
    world.environment = {{"HOME", other.path()}, {"USERPROFILE", home.path()}};
    const ToolOutcome outcome = run_with(world, stdin_alarm);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.standard_error,
              "NEW-ALARM-INVALID: no host configuration: there is no file \"" + other.settings() +
                  "\"\n");
    // Still the one line of the first run: the refused run stored nothing in this home.
    EXPECT_EQ(lines_of(home.stored()).size(), 1u);
}

TEST(HomeDirectory, NeitherVariableIsARefusal) {
    FakeWorld world;
    world.standard_input = "body";
    // A folder for alarms does not stand in for a home directory, so the command refuses all the
    // same.
    world.environment = {{"DRELK_HOME", "unused"}};
    const ToolOutcome outcome = run_with(world, stdin_alarm);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.standard_error,
              "NEW-ALARM-INVALID: no home directory: neither HOME nor USERPROFILE is set\n");
}

TEST(AlarmFolder, DefaultsToTheDrelkFolderOfTheHomeAndIsCreatedWhenMissing) {
    const ScratchHome home;
    // Removing a directory this way works only while it is empty. Asserting the result makes sure
    // that the folder was there and is now gone, so the command has to make it again.
    ASSERT_EQ(std::filesystem::remove(home.drelk()), true);
    FakeWorld world;
    world.standard_input = "body";
    // An empty DRELK_HOME counts as unset, like an empty HOME, and the folder inside the home is
    // used.
    world.environment = {{"HOME", home.path()}, {"DRELK_HOME", ""}};
    EXPECT_EQ(run_with(world, stdin_alarm).exit_code, 0);
    EXPECT_EQ(lines_of(home.stored()).size(), 1u);
}

TEST(AlarmFolder, ThatCannotBeMadeFailsWithoutStoring) {
    const ScratchHome home;
    // A file where the folder should be.
    const std::string blocked = home.join("blocked");
    ASSERT_TRUE(caserun::write_file(blocked, "").ok());
    FakeWorld world = FakeWorld::for_home(home);
    // Set after for_home, so that it replaces the folder given there and everything else stays
    // usable.
    world.environment["DRELK_HOME"] = blocked;
    world.standard_input = "body";
    const ToolOutcome outcome = run_with(world, stdin_alarm);
    // A failure while storing exits with 1 and NEW-ALARM-FAILED, unlike a refused request, which
    // exits with 2 and NEW-ALARM-INVALID.
    EXPECT_EQ(outcome.exit_code, 1);
    // The reason's wording comes from the system and differs between platforms. Calling
    // ensure_directory again on the same blocked path yields the text to expect.
    EXPECT_EQ(outcome.standard_error,
              "NEW-ALARM-FAILED: cannot make the alarm folder \"" + blocked +
                  "\": " + ensure_directory(blocked).failure().message + "\n");
    EXPECT_EQ(outcome.standard_output, "");
    // The file must still be there and still be empty. The substitute text keeps a deleted file
    // from looking like an empty one.
    EXPECT_EQ(file_content(blocked).value_or("<missing>"), "");
}

// The body mixes quotes, a line end, backslashes, a four-byte character and a control character,
// so both the escaping and its reversal are exercised.
TEST(AlarmRecord, RoundTripsThroughItsStoreLine) {
    const AlarmRecord record{"id-1", "2026-12-20T11:00:00Z",
                             "line \"one\"\nline \\two\\ \xF0\x9F\x98\x80\x01",
                             "2026-12-20T10:00:00Z"};
    const std::string line = format_alarm_record(record);
    // The line end belongs to the formatted record, which lets records be appended one after
    // another. It is cut off again before parsing.
    ASSERT_EQ(line.back(), '\n');
    const std::optional<AlarmRecord> parsed =
        parse_alarm_record(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, record.id);
    EXPECT_EQ(parsed->due, record.due);
    EXPECT_EQ(parsed->body, record.body);
    EXPECT_EQ(parsed->created, record.created);
}

TEST(AlarmRecord, ReadsEscapesWrittenByOtherTools) {
    const std::optional<AlarmRecord> parsed =
        parse_alarm_record(R"({"other":"x","body":"\ud83d\ude00 \u00e9\/\"","due":"d","id":"i"})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->body, "\xF0\x9F\x98\x80 \xC3\xA9/\"");
    // "created" is the one field a record may lack; without id, due or body the line is refused.
    EXPECT_EQ(parsed->created, "");
}

class DamagedLine : public ::testing::TestWithParam<std::string> {};

// A damaged line gives an empty optional instead of a partly filled record.
TEST_P(DamagedLine, IsNotARecord) {
    EXPECT_FALSE(parse_alarm_record(GetParam()).has_value());
}

// The last line is an ordinary string because it needs a real tab character; in a raw string \t
// would be a valid escape.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedLine,
    ::testing::Values(R"()", R"({})", R"({"id":"i","due":"d"})",
                      R"({"id":"i","due":"d","body":"b")", R"({"id":"i","due":"d","body":"b"} x)",
                      R"({"id":"i","due":"d","body":"b",})", R"({"id":"i" "due":"d","body":"b"})",
                      R"({"id":1,"due":"d","body":"b"})", R"({"id":"i","due":"d","body":"\ud800"})",
                      R"({"id":"i","due":"d","body":"\ude00\ud83d"})",
                      R"({"id":"i","due":"d","body":"\x"})",
                      R"({"id":"i","due":"d","body":"\u12"})",
                      std::string("{\"id\":\"i\",\"due\":\"d\",\"body\":\"a\tb\"}")));

}  // namespace
}  // namespace vorn::testing
