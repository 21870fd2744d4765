// The run loop over synthetic cases: the order of the steps it hands on, classification,
// fail-fast, slow-case warnings, shuffling, and the "would block" fallback.

#include "runner/run_loop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "base/case_abort.h"
#include "base/run_stop.h"
#include "runner/abort_report.h"
#include "runner/case_start.h"
#include "runner/child_thread.h"
#include "runner/output_capture.h"
#include "runner/run_overrides.h"
#include "runner/thread_name.h"

namespace caserun {
namespace {

using namespace std::chrono_literals;

// A gate that a case waits at until the test (or the sink) opens it.
class Gate {
  public:
    // Opening is permanent: a case that comes to wait later passes straight through. The flag is
    // set under the mutex so that a waiter cannot check it and then miss the notification.
    void open() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers both a spurious wakeup and a gate opened before the wait began.
        changed_.wait(lock, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Each test gets a fresh gate: a case left running by a fail-fast test keeps its own.
std::mutex gate_mutex;
std::shared_ptr<Gate> current_gate = std::make_shared<Gate>();

// Hands out a copy of the pointer, so a waiting case keeps its gate alive even after
// `replace_gate` has put another in its place.
std::shared_ptr<Gate> gate() {
    const std::lock_guard<std::mutex> guard(gate_mutex);
    return current_gate;
}

void replace_gate() {
    const std::lock_guard<std::mutex> guard(gate_mutex);
    current_gate = std::make_shared<Gate>();
}
// Case bodies are plain function pointers and cannot capture anything, so they pass what they saw
// to the test through these variables. Tests read them after the run has returned.
std::source_location fail_site;
std::string seen_thread_name;
std::thread::id seen_thread_id;
bool saw_capture = false;

void passes() {}
void prints_and_passes() {
    print_out("hi\n");
}
// The location is stored before failing so that the test can build the exact text expected in the
// captured output.
void fails() {
    fail_site = std::source_location::current();
    fail("no good", fail_site);
}
// Used where a start would be wrong or the case must come out as ignored; if the body did run, a
// failure would take the place of the expected events.
void must_not_run() {
    fail("must not run");
}
void waits_at_gate() {
    gate()->wait();
}
// The stop is requested before the gate opens, so a case released by the gate cannot end before
// the stop is in force.
void stops_the_run() {
    request_run_stop();
    gate()->open();
}
// For the parallel loop: the stop comes once the second case runs, so both have started.
std::shared_ptr<Gate> second_started = std::make_shared<Gate>();
void stops_the_run_once_the_second_runs() {
    second_started->wait();
    stops_the_run();
}
// Opening `second_started` tells the first case that both are running. This case then stays active
// until the first has requested the stop.
void second_runs_and_waits() {
    second_started->open();
    gate()->wait();
}
// The print lets a test tell whether output went to the capture: it appears in the sink's outputs
// with capture on and is absent with it off.
void records_thread() {
    seen_thread_name = std::string(current_thread_name());
    seen_thread_id = std::this_thread::get_id();
    saw_capture = current_capture() != nullptr;
    print_out("recorded\n");
}
// The body itself returns normally, and only the thread it started fails. The case therefore first
// counts as ok and is changed when the outcome of its threads is known.
void leaves_aborted_thread() {
    ChildThread child = start_thread([] { fail("late"); });
}

// The kind matters once time limits are enforced: in the `ClassifyResult` rows an integration case
// fails at 1 s, a unit case already at 100 ms.
CaseDescriptor make_case(std::string_view name, void (*body)(), bool ignore = false) {
    CaseDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = ignore;
    descriptor.case_kind = CaseKind::integration;
    descriptor.body = body;
    return descriptor;
}

const char* kind_word(CaseResult::Kind kind) {
    // There is no `default`, so compilers that check switches over enumerations can point out a
    // kind that has no word here.
    switch (kind) {
        case CaseResult::Kind::ok:
            return "ok";
        case CaseResult::Kind::failed:
            return "failed";
        case CaseResult::Kind::failed_with_message:
            return "failed_with_message";
        case CaseResult::Kind::ignored:
            return "ignored";
        case CaseResult::Kind::failed_time_limit:
            return "failed_time_limit";
    }
    return "?";
}

// Writes each step as one line; outputs are kept per case for the tests that look at them.
class RecordingSink final : public RunEventSink {
  public:
    PlatformResult<void> filtered_out(std::uint64_t count) override {
        return record("filtered_out " + std::to_string(count));
    }
    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> seed) override {
        return record("run_start " + std::to_string(count) +
                      (seed ? " seed " + std::to_string(*seed) : std::string()));
    }
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        return record("start " + std::string(descriptor.name));
    }
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return record("slow " + std::string(descriptor.name));
    }
    PlatformResult<void> case_result(CompletedCase completed) override {
        // The message appears only if there is one, and the time only if it was measured. A
        // missing "ms" in an expected line therefore asserts that no time was taken.
        std::string line = "result " + std::string(completed.descriptor->name) + " " +
                           kind_word(completed.result.kind);
        if (!completed.result.message.empty())
            line += " (" + completed.result.message + ")";
        if (completed.exec_time) {
            line += " " +
                    std::to_string(
                        std::chrono::duration_cast<std::chrono::milliseconds>(*completed.exec_time)
                            .count()) +
                    "ms";
        }
        // The output is kept before the line is recorded, so it is available even if the sink
        // refuses this step.
        outputs[std::string(completed.descriptor->name)] = completed.output;
        PlatformResult<void> recorded = record(line);
        // Called after the line is stored. A test that opens a gate here can rely on this result
        // standing before that of the case it releases.
        if (on_result)
            on_result(completed.descriptor->name);
        return recorded;
    }

    std::vector<std::string> events;
    std::map<std::string, std::string> outputs;
    std::function<void(std::string_view)> on_result;
    // Counts from 1 over all steps, including `filtered_out` and `run_start`.
    std::optional<std::size_t> fail_at_event;

  private:
    PlatformResult<void> record(std::string line) {
        // With 6 set, the step that arrives when five lines are stored is refused. Its line is not
        // stored, so the count stays at five and any further step would be refused too.
        if (fail_at_event && events.size() + 1 == *fail_at_event) {
            return err(PlatformError::fixed(ErrorKind::BrokenPipe, "sink refused"));
        }
        events.push_back(std::move(line));
        return {};
    }
};

using Events = std::vector<std::string>;

class CaseLoopTest : public ::testing::Test {
  protected:
    // The fixed id makes the "(5)" in the failure text predictable. The composed report is thrown
    // away: it only uses up the note that is given once, which would otherwise land in the output
    // of whichever case failed first.
    void SetUp() override {
        replace_gate();
        overrides::set_reported_thread_id(5);
        (void)compose_abort_report("drain", "takes the one-time note",
                                   std::source_location::current());
    }
    // Overrides and the stop request live outside the fixture and would carry over into the next
    // test. A leftover stop, as after a parallel fail-fast run, would keep that test from starting
    // its cases.
    void TearDown() override {
        overrides::set_reported_thread_id(std::nullopt);
        overrides::set_slow_case_threshold(60s);
        overrides::set_fixed_duration(std::nullopt);
        overrides::set_refuse_case_threads(false);
        reset_run_stop_for_tests();
    }

    // `registered` is the number of cases before filtering; 0 stands for no filtering. The
    // difference to the selected cases is what the sink hears first: 5 registered and 3 selected
    // give "filtered_out 2".
    PlatformResult<void> run(std::size_t workers, std::size_t registered = 0) {
        return run_selected_cases(config, cases, registered == 0 ? cases.size() : registered,
                                  workers, sink);
    }

    RunConfig config;
    std::vector<CaseDescriptor> cases;
    RecordingSink sink;
};

TEST_F(CaseLoopTest, SerialRunReportsEachCaseBetweenItsStartAndItsResult) {
    cases = {make_case("a_prints", &prints_and_passes), make_case("b_fails", &fails),
             make_case("c_ignored", &must_not_run, true)};
    ASSERT_TRUE(run(1, 5));
    EXPECT_EQ(sink.events, (Events{"filtered_out 2", "run_start 3", "start a_prints",
                                   "result a_prints ok", "start b_fails", "result b_fails failed",
                                   "start c_ignored", "result c_ignored ignored"}));
    EXPECT_EQ(sink.outputs["a_prints"], "hi\n");
    // The expected text begins with an empty line and names the thread after the case, followed by
    // the fixed id.
    EXPECT_EQ(sink.outputs["b_fails"], "\nthread 'b_fails' (5) panicked at " +
                                           source_location_text(fail_site) + ":\nno good\n");
    EXPECT_EQ(sink.outputs["c_ignored"], "");
}

// Both cases start before either result because two workers are allowed. Time limits are set, yet
// no time appears, as ignored cases are not measured.
TEST_F(CaseLoopTest, WithoutRunningCasesEveryCaseIsIgnored) {
    config.run_cases = false;
    config.time_limits = TimeLimits{};
    cases = {make_case("a", &must_not_run), make_case("b", &must_not_run)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 2", "start a", "start b",
                                   "result a ignored", "result b ignored"}));
}

// `c` would pass, so its missing start line shows that the loop ended at the failure and did not
// merely skip a report.
TEST_F(CaseLoopTest, FailFastInTheSerialLoopStartsNothingMore) {
    config.fail_fast = true;
    cases = {make_case("a", &passes), make_case("b", &fails), make_case("c", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 3", "start a", "result a ok",
                                   "start b", "result b failed"}));
}

// The loop returns only once the running case has ended (here: once the gate opens after the
// failure is reported), and asks for the run's stop so that its tools end.
TEST_F(CaseLoopTest, FailFastInTheParallelLoopWaitsForRunningCasesAndLeavesThemUnreported) {
    config.fail_fast = true;
    // `a_waits` can end only after the failure has been reported. If the loop waited for running
    // cases before reporting, this test would hang.
    sink.on_result = [](std::string_view name) {
        if (name == "b_fails")
            gate()->open();
    };
    cases = {make_case("a_waits", &waits_at_gate), make_case("b_fails", &fails),
             make_case("c", &passes)};
    ASSERT_TRUE(run(2));
    // `a_waits` has a start but no result although it ran to its end, and `c` was not started.
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 3", "start a_waits",
                                   "start b_fails", "result b_fails failed"}));
    EXPECT_TRUE(run_stop_requested());
}

// A stop asked for from another thread (an interrupt) ends the loop without another start or
// result, after the running cases end.
TEST_F(CaseLoopTest, AStopFromElsewhereStartsAndReportsNothingMore) {
    cases = {make_case("a_stops", &stops_the_run), make_case("b", &must_not_run)};
    ASSERT_TRUE(run(1));
    // The stopping case gets no result line either, because the stop was already requested when it
    // ended.
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 2", "start a_stops"}));

    // The first half has left a requested stop, an open gate and recorded events. Each must be
    // renewed, or the second run would stop at once or compare against old lines.
    reset_run_stop_for_tests();
    replace_gate();
    sink = RecordingSink();
    cases = {make_case("a_stops", &stops_the_run_once_the_second_runs),
             make_case("b_waits", &second_runs_and_waits), make_case("c", &must_not_run)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 3", "start a_stops", "start b_waits"}));
}

// Two workers and three cases: `a_waits` holds one place, so `c` can start only when the result of
// `b` frees the other. That fixes the first six events.
TEST_F(CaseLoopTest, ParallelResultsComeInCompletionOrder) {
    // `a_waits` can end only after the loop has reported `b`.
    sink.on_result = [](std::string_view name) {
        if (name == "b")
            gate()->open();
    };
    cases = {make_case("a_waits", &waits_at_gate), make_case("b", &passes),
             make_case("c", &passes)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(sink.events[0], "filtered_out 0");
    EXPECT_EQ(sink.events[1], "run_start 3");
    EXPECT_EQ(sink.events[2], "start a_waits");
    EXPECT_EQ(sink.events[3], "start b");
    EXPECT_EQ(sink.events[4], "result b ok");
    EXPECT_EQ(sink.events[5], "start c");
    // `c` and `a_waits` race from here.
    const Events tail(sink.events.begin() + 6, sink.events.end());
    // Once the gate is open both remaining cases are free to end, so either order is correct.
    EXPECT_TRUE(tail == (Events{"result c ok", "result a_waits ok"}) ||
                tail == (Events{"result a_waits ok", "result c ok"}));
}

// A threshold of zero makes both cases overdue as soon as they run. The loop names them before it
// takes up the result of `b`, and `a_waits` is not named again while it is still running after
// that.
TEST_F(CaseLoopTest, ParallelLoopNamesEachSlowCaseOnceBeforeItsResult) {
    overrides::set_slow_case_threshold(0s);
    sink.on_result = [](std::string_view name) {
        if (name == "b")
            gate()->open();
    };
    cases = {make_case("a_waits", &waits_at_gate), make_case("b", &passes)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 2", "start a_waits", "start b",
                                   "slow a_waits", "slow b", "result b ok", "result a_waits ok"}));
}

// The same zero threshold as in the parallel test, so the missing "slow" lines come from the
// serial loop and not from the setting.
TEST_F(CaseLoopTest, SerialLoopNeverNamesSlowCases) {
    overrides::set_slow_case_threshold(0s);
    cases = {make_case("a", &passes), make_case("b", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 2", "start a", "result a ok",
                                   "start b", "result b ok"}));
}

// The fixed 1200 ms lies above the 1 s at which an integration case fails. Only the passing case
// changes its kind: a failed case stays failed and keeps its time, and an ignored one has no time
// at all.
TEST_F(CaseLoopTest, EnsureTimeFailsPassingCasesAtTheCriticalTime) {
    overrides::set_fixed_duration(1200ms);
    config.time_limits = TimeLimits{};
    config.time_limits->ensure_time = true;
    cases = {make_case("fails", &fails), make_case("ignored", &passes, true),
             make_case("passes", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 3", "start fails", "result fails failed 1200ms",
                      "start ignored", "result ignored ignored", "start passes",
                      "result passes failed_time_limit 1200ms"}));
}

TEST_F(CaseLoopTest, ReportTimeAloneOnlyMeasures) {
    overrides::set_fixed_duration(1200ms);
    // Having limits at all switches measuring on; without `ensure_time` the same 1200 ms leaves
    // the result ok.
    config.time_limits = TimeLimits{};
    cases = {make_case("passes", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 1", "start passes", "result passes ok 1200ms"}));
}

// The second case shows that the late failure is charged to the case that started the thread and
// does not spill over into the next one.
TEST_F(CaseLoopTest, ThreadAbortingAfterAnOkResultFailsTheCase) {
    cases = {make_case("leaves_thread", &leaves_aborted_thread), make_case("passes", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events, (Events{"filtered_out 0", "run_start 2", "start leaves_thread",
                                   "result leaves_thread failed_with_message (panicked after "
                                   "reporting success)",
                                   "start passes", "result passes ok"}));
}

TEST_F(CaseLoopTest, ParallelJoinAppliesTheSameRule) {
    // The gate keeps `a_waits` running until the other result is out, which makes the order of the
    // two results certain.
    sink.on_result = [](std::string_view name) {
        if (name == "leaves_thread")
            gate()->open();
    };
    cases = {make_case("a_waits", &waits_at_gate),
             make_case("leaves_thread", &leaves_aborted_thread)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 2", "start a_waits", "start leaves_thread",
                      "result leaves_thread failed_with_message (panicked after "
                      "reporting success)",
                      "result a_waits ok"}));
}

TEST_F(CaseLoopTest, CaseThreadsAreNamedAfterTheirCase) {
    cases = {make_case("records_thread", &records_thread)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(seen_thread_name, "records_thread");
    // A separate thread is what allows the name to be set without renaming the caller.
    EXPECT_NE(seen_thread_id, std::this_thread::get_id());
}

// With threads refused, each case runs to its end on the caller's thread, under the caller's name.
// The events still have the parallel shape, with both starts before the first result.
TEST_F(CaseLoopTest, RefusedThreadRunsTheCaseOnTheCallingThread) {
    overrides::set_refuse_case_threads(true);
    cases = {make_case("records_thread", &records_thread), make_case("passes", &passes)};
    ASSERT_TRUE(run(2));
    EXPECT_EQ(seen_thread_id, std::this_thread::get_id());
    EXPECT_EQ(seen_thread_name, std::string(current_thread_name()));
    EXPECT_TRUE(saw_capture);
    EXPECT_EQ(sink.outputs["records_thread"], "recorded\n");
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 2", "start records_thread", "start passes",
                      "result records_thread ok", "result passes ok"}));
    // The capture was installed on this very thread for the case. It must be gone afterwards, or
    // later output of the caller would land in it.
    EXPECT_EQ(current_capture(), nullptr);
}

TEST_F(CaseLoopTest, CaptureOffLeavesOutputEmpty) {
    config.no_capture = true;
    cases = {make_case("records_thread", &records_thread)};
    ASSERT_TRUE(run(1));
    EXPECT_FALSE(saw_capture);
    EXPECT_EQ(sink.outputs["records_thread"], "");
}

// The seed is announced before the first start. The expected order belongs to seed 42 and these
// five names in this order, so a change to the shuffle, or to how it draws its numbers, breaks
// this test.
TEST_F(CaseLoopTest, SeedShufflesAfterRunStart) {
    config.shuffle_seed = 42;
    cases = {make_case("alpha", &passes), make_case("bravo", &passes),
             make_case("charlie", &passes), make_case("delta", &passes),
             make_case("echo", &passes)};
    ASSERT_TRUE(run(1));
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 5 seed 42", "start echo", "result echo ok",
                      "start alpha", "result alpha ok", "start bravo", "result bravo ok",
                      "start charlie", "result charlie ok", "start delta", "result delta ok"}));
}

TEST_F(CaseLoopTest, SinkErrorEndsTheRunWithIt) {
    cases = {make_case("a", &passes), make_case("b", &passes), make_case("c", &passes)};
    sink.fail_at_event = 6;  // the result of `b`
    // The refused step is the last one: `c` is not started, and the sink's own error comes back to
    // the caller.
    PlatformResult<void> ran = run(1);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().message(), "sink refused");
    EXPECT_EQ(sink.events,
              (Events{"filtered_out 0", "run_start 3", "start a", "result a ok", "start b"}));
}

// The limits are inclusive: 1 s fails and 900 ms passes for an integration case, 100 ms fails and
// 99 ms passes for a unit case. An abort outweighs the time, so an aborted case at 5 s is failed
// and not over its limit.
TEST(ClassifyResult, AbortTimeAndKind) {
    CaseDescriptor unit_case;
    unit_case.case_kind = CaseKind::unit;
    CaseDescriptor integration_case;
    integration_case.case_kind = CaseKind::integration;
    TimeLimits ensure;
    ensure.ensure_time = true;
    const TimeLimits report_only;
    const struct {
        const CaseDescriptor& descriptor;
        bool aborted;
        std::optional<TimeLimits> limits;
        std::optional<std::chrono::nanoseconds> time;
        CaseResult::Kind expected;
    } rows[] = {
        {integration_case, false, std::nullopt, std::nullopt, CaseResult::Kind::ok},
        {integration_case, true, std::nullopt, std::nullopt, CaseResult::Kind::failed},
        {integration_case, false, ensure, 900ms, CaseResult::Kind::ok},
        {integration_case, false, ensure, 1s, CaseResult::Kind::failed_time_limit},
        {integration_case, true, ensure, 5s, CaseResult::Kind::failed},
        {integration_case, false, report_only, 5s, CaseResult::Kind::ok},
        {unit_case, false, ensure, 100ms, CaseResult::Kind::failed_time_limit},
        {unit_case, false, ensure, 99ms, CaseResult::Kind::ok},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(classify_result(row.descriptor, row.aborted, row.limits, row.time).kind,
                  row.expected);
    }
}

// A late abort may only take back a success. A case that has already failed keeps its kind, so the
// cause found first is not replaced by the join message.
TEST(ApplyJoinOutcome, OnlyAnOkResultChanges) {
    CaseResult ok{CaseResult::Kind::ok, {}};
    apply_join_outcome(ok, true);
    EXPECT_EQ(ok.kind, CaseResult::Kind::failed_with_message);
    EXPECT_EQ(ok.message, "panicked after reporting success");
    CaseResult failed{CaseResult::Kind::failed, {}};
    apply_join_outcome(failed, true);
    EXPECT_EQ(failed.kind, CaseResult::Kind::failed);
    CaseResult clean{CaseResult::Kind::ok, {}};
    apply_join_outcome(clean, false);
    EXPECT_EQ(clean.kind, CaseResult::Kind::ok);
}

}  // namespace
}  // namespace caserun
