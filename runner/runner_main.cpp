/*
 * Takes a test table from the command line to an exit status. `run_test_table` parses the
 * arguments, turns on interrupt handling, starts the CI part and selects the cases, then lists or
 * runs them. `run_cases_console` times the run and sends its events to the report and, when there
 * is one, to the JUnit listener. A listing or a finished run passes through `normal_end` before
 * the process ends.
 */
#include "runner/runner_main.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/write_all.h"
#include "runner/capture_hooks.h"
#include "runner/ci/ci_run.h"
#include "runner/interrupts.h"
#include "runner/options/command_line.h"
#include "runner/report/report.h"
#include "runner/run_events.h"
#include "runner/run_loop.h"
#include "runner/selection.h"
#include "runner/stopwatch.h"
#include "runner/this_process.h"
#include "runner/worker_count.h"

namespace caserun {
namespace {

// Callers rely on this not returning: the code after their checks reads the result's value without
// testing it again.
[[noreturn]] void exit_with_error_line(const std::string& line) {
    (void)write_std_stream(StdStream::error, line + "\n");
    exit_process(101);
}

PlatformResult<bool> run_cases_console(const RunConfig& config,
                                       std::vector<CaseDescriptor>& selected,
                                       std::size_t registered, CiRun& ci) {
    // Worked out once, so that the report, the bound on tool runs and the loop agree on the
    // number.
    const std::size_t workers = worker_count(config);
    PlatformResult<std::unique_ptr<RunReport>> made = RunReport::create(config, workers);
    if (!made)
        return err(std::move(made).error());
    RunReport& report = *made.value();

    const Stopwatch suite_clock;
    ci.bound_tool_runs(selected.size(), workers);
    // The report hears every step first; without a listener it is the only sink.
    RunEventFanOut fan_out(report);
    if (RunEventSink* junit = ci.junit_listener())
        fan_out.add_listener(*junit);
    RunEventSink& sink = fan_out.has_listeners() ? static_cast<RunEventSink&>(fan_out) : report;
    PlatformResult<void> ran = run_selected_cases(config, selected, registered, workers, sink);
    // An interrupted run writes no more of its report.
    if (received_interrupt() != 0)
        end_by_interrupt();
    // Looked at only after the interrupt check, so an interrupted run ends as interrupted even
    // when the loop also returned an error.
    if (!ran)
        return err(std::move(ran).error());
    const std::chrono::nanoseconds elapsed = suite_clock.elapsed();
    PlatformResult<bool> passed = report.run_finish(elapsed);
    // Tests that the report could be finished, not that the cases passed: a run with failed cases
    // holds `false` here and still reaches `finish_run`, with the same elapsed time as the report.
    if (passed) {
        if (Result<void, std::string> filed = ci.finish_run(elapsed); !filed)
            exit_with_error_line("error: " + filed.error());
    }
    return passed;
}

void end_normally(CiRun& ci) {
    if (Result<void, std::string> ended = ci.normal_end(); !ended)
        exit_with_error_line("error: " + ended.error());
}

}  // namespace

void run_test_table(TestTable table) {
    const std::vector<std::string> arguments = process_arguments();
    std::vector<CaseDescriptor> cases;
    cases.reserve(table.size());
    for (const CaseDescriptor* descriptor : table)
        cases.push_back(*descriptor);

    ParseOutcome outcome = parse_command_line(arguments);
    if (std::holds_alternative<HelpPrinted>(outcome))
        return;
    if (const auto* refused = std::get_if<CommandLineError>(&outcome)) {
        exit_with_error_line("error: " + refused->text);
    }
    // Help and refusal have both left by now; `std::get` would throw on another alternative.
    RunConfig& config = std::get<RunConfig>(outcome);
    // Before the first file of the run exists, so that an interrupt finds and removes it.
    handle_interrupts();
    Result<std::unique_ptr<CiRun>, std::string> started =
        CiRun::start(config, arguments.empty() ? std::string() : arguments.front());
    if (!started)
        exit_with_error_line("error: " + started.error());
    std::unique_ptr<CiRun> ci_owner = std::move(started).value();
    CiRun& ci = *ci_owner;

    std::vector<CaseDescriptor> selected = select_cases(config, cases);
    if (config.list) {
        PlatformResult<void> listed = list_selected_cases(config, selected);
        if (!listed) {
            exit_with_error_line("error: io error when listing tests: " +
                                 listed.error().debug_text());
        }
        end_normally(ci);
        return;
    }

    std::optional<CaptureHooks> hooks;
    if (!config.no_capture)
        hooks.emplace();
    PlatformResult<bool> passed = run_cases_console(config, selected, cases.size(), ci);
    // Reset by hand because the exits below do not unwind, so the destructor would not run there.
    hooks.reset();
    if (!passed) {
        // The process ends without unwinding: the half-made JUnit file goes now.
        ci_owner.reset();
        exit_with_error_line("error: an I/O error stopped the test run: " +
                             passed.error().debug_text());
    }
    end_normally(ci);
    // Failed cases change only the exit status; `normal_end` has already run.
    if (!passed.value())
        exit_process(101);
}

}  // namespace caserun
