// The abort report's bytes, where they go, and the aborts that are stopped on their thread.

#include "runner/abort_report.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "base/case_abort.h"
#include "base/path_text.h"
#include "runner/abort_catching.h"
#include "runner/output_capture.h"
#include "runner/run_overrides.h"
#include "runner/thread_name.h"

namespace caserun {
namespace {

// Reports taken in these tests carry a fixed thread id, and the one-time note is used up
// before the first, so that every byte is known.
class AbortReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        overrides::set_reported_thread_id(7);
        (void)compose_abort_report("drain", "takes the one-time note",
                                   std::source_location::current());
    }
    // Clears the fixed id, so tests that run later in the same process do not inherit it.
    void TearDown() override { overrides::set_reported_thread_id(std::nullopt); }

    // Runs `body` on a thread named `name` with a fresh capture; returns what was captured.
    static std::string captured_on_named_thread(const std::string& name,
                                                const std::function<void()>& body) {
        std::string bytes;
        std::thread thread([&] {
            set_current_thread_name(name);
            auto capture = std::make_shared<CaptureBuffer>();
            exchange_current_capture(capture);
            // An exception that left this thread's function would call std::terminate, so the
            // throwing tests wrap their work in run_catching_aborts.
            body();
            exchange_current_capture(nullptr);
            bytes = capture->take();
        });
        // The join orders the other thread's write to `bytes` before the return, and keeps the
        // locals it uses by reference alive until it is done.
        thread.join();
        return bytes;
    }
};

TEST(FormatAbortReport, LaysOutTheReport) {
    EXPECT_EQ(format_abort_report("stdin_body_accepted", 4242, "tests/new_alarm_intake.cpp:61:9",
                                  "tool exited with 2", "note: trailer\n"),
              "\nthread 'stdin_body_accepted' (4242) panicked at "
              "tests/new_alarm_intake.cpp:61:9:\ntool exited with 2\nnote: trailer\n");
    // An empty message still gets its line break and an empty note adds nothing, so the text ends
    // in the header's break followed by the message's.
    EXPECT_EQ(format_abort_report("<unnamed>", 0, "a.cpp:1:1", "", ""),
              "\nthread '<unnamed>' (0) panicked at a.cpp:1:1:\n\n");
}

TEST(SourceLocationText, FileNamesAreRelativeToTheProjectRoot) {
    const std::source_location here = std::source_location::current();
    // The language leaves the text of file_name() to the implementation, so this pins what the
    // build gives.
    EXPECT_EQ(std::string(here.file_name()), "selftest/runner/abort_report_test.cpp");
    EXPECT_EQ(source_location_text(here),
              source_path_text("selftest/runner/abort_report_test.cpp") + ":" +
                  std::to_string(here.line()) + ":" + std::to_string(here.column()));
}

TEST_F(AbortReportTest, LaterReportsCarryNoNote) {
    EXPECT_EQ(compose_abort_report("main", "again", std::source_location::current()).find("note:"),
              std::string::npos);
}

TEST_F(AbortReportTest, CaseAbortIsStoppedAndReportedInTheCapture) {
    std::source_location where;
    // Starts as true so that the check below also fails if the assignment never happens.
    bool returned = true;
    const std::string bytes = captured_on_named_thread("a_case", [&] {
        returned = run_catching_aborts([&] {
            print_out("before\n");
            where = std::source_location::current();
            // The location is passed explicitly, so the expected text is built from the same
            // object the report used.
            fail("gave up", where);
        });
    });
    EXPECT_FALSE(returned);
    // The blank line after `before` is the line break the report itself starts with.
    EXPECT_EQ(bytes, "before\n\nthread 'a_case' (7) panicked at " + source_location_text(where) +
                         ":\ngave up\n");
}

// The runner's catch clause is the location of these reports; its line and column are
// replaced by "L:C" so the rest compares whole.
std::string with_catch_position_masked(std::string bytes) {
    const std::string file = source_path_text("runner/abort_catching.cpp") + ":";
    // Each match must be followed by `line:column:`. For `abort_catching.cpp:41:7:` the text from
    // the 4 through the 7 is replaced, giving `abort_catching.cpp:L:C:`. Searching on from `at +
    // 1` stays right although the replacement changes the length, since the edit lies after the
    // start of the match.
    for (std::size_t at = bytes.find(file); at != std::string::npos;
         at = bytes.find(file, at + 1)) {
        const std::size_t digits = at + file.size();
        const std::size_t colon = bytes.find(':', digits);
        const std::size_t end = bytes.find(':', colon + 1);
        bytes.replace(digits, end - digits, "L:C");
    }
    return bytes;
}

TEST_F(AbortReportTest, OtherExceptionsAbortWithTheirText) {
    const std::string bytes = captured_on_named_thread("thrower", [] {
        EXPECT_FALSE(run_catching_aborts([] { throw std::runtime_error("disk on fire"); }));
        // An int has no what() text, so the report carries a fixed sentence. It goes into the same
        // capture as the first report, which is why the masking has to loop.
        EXPECT_FALSE(run_catching_aborts([] { throw 42; }));
    });
    const std::string at =
        "panicked at " + source_path_text("runner/abort_catching.cpp") + ":L:C:\n";
    EXPECT_EQ(with_catch_position_masked(bytes),
              "\nthread 'thrower' (7) " + at + "disk on fire\n" + "\nthread 'thrower' (7) " + at +
                  "a case ended with an exception that is not a std::exception\n");
}

TEST_F(AbortReportTest, ReturningBodyWritesNothing) {
    const std::string bytes = captured_on_named_thread(
        "fine", [] { EXPECT_TRUE(run_catching_aborts([] { print_out("ok\n"); })); });
    EXPECT_EQ(bytes, "ok\n");
}

TEST_F(AbortReportTest, LongReportKeepsItsBytes) {
    const std::string message(600, 'x');
    const std::source_location where = std::source_location::current();
    // The message alone is 600 characters; comparing with the formatter's whole text shows up a
    // cut, a repeat or a missing piece.
    const std::string bytes =
        captured_on_named_thread("long", [&] { write_abort_report(message, where); });
    EXPECT_EQ(bytes, format_abort_report("long", 7, source_location_text(where), message, ""));
}

}  // namespace
}  // namespace caserun
