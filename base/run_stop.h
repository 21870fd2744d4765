#pragma once
// The run's stop: once asked for (an interrupt, a report that can no longer be written,
// `--fail-fast`), no new tool starts and every running tool is ended, so that the cases still
// running end soon and remove their scratch homes before the process ends.

#include <cstdint>
#include <functional>

namespace caserun {

/// While alive, `on_stop` is called once when the run's stop is asked for; it runs on the
/// asking thread, or at once (inside `watch_run_stop`) when the stop was asked for already.
/// Destroying the watch waits for a call in progress to finish, so whatever `on_stop` uses
/// may be released right after.
class RunStopWatch {
  public:
    RunStopWatch() = default;
    RunStopWatch(RunStopWatch&& other) noexcept;
    RunStopWatch& operator=(RunStopWatch&& other) noexcept;
    ~RunStopWatch();
    RunStopWatch(const RunStopWatch&) = delete;
    RunStopWatch& operator=(const RunStopWatch&) = delete;

  private:
    explicit RunStopWatch(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
    friend RunStopWatch watch_run_stop(std::function<void()> on_stop);
};

/// Registers `on_stop` (see `RunStopWatch`).
[[nodiscard]] RunStopWatch watch_run_stop(std::function<void()> on_stop);

/// Asks for the run's stop and calls every registered watch once. Later calls do nothing.
void request_run_stop();

/// Whether the run's stop was asked for.
bool run_stop_requested();

/// Forgets a stop that was asked for, so that a test program may run again afterwards.
void reset_run_stop_for_tests();

}  // namespace caserun
