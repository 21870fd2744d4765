// The POSIX tool run: one poll loop on the case's own thread writes the tool's input and drains
// both of its outputs, so a run of ordinary size starts no helper thread. The suite's pipe ends
// are non-blocking (the tool's stay as the tool expects them); nothing waits on one stream while
// another is full. Once an output has grown large while more is going on, a reader thread of its
// own drains it, so that two floods are read on two cores instead of taking turns on one.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "base/chunked_bytes.h"
#include "base/fd_posix.h"
#include "base/native_thread.h"
#include "base/run_stop.h"
#include "base/tool_time_limit.h"
#include "launcher/tool_run.h"

namespace caserun {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting run looks whether the run's stop was asked for. The stop ends the tool
// at once; this only bounds how long a process the tool started may keep its pipes open.
constexpr auto stop_check_interval = std::chrono::milliseconds(200);
// How long the outputs are still drained after the tool was ended.
constexpr auto ended_grace = std::chrono::milliseconds(500);
// From this size on, an output is handed to a reader thread of its own (when anything else is
// still going on): far beyond what a tool's report takes, so only floods pay for a thread.
constexpr std::size_t own_reader_from = 4 * 1024 * 1024;
// The reader's stack: it only reads, grows its buffer and may throw `std::bad_alloc`.
constexpr std::size_t reader_stack_size = 256 * 1024;

// A poll time-out that ends no earlier than `until`.
int milliseconds_until(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

int descriptor(const PipeEnd& end) {
    return static_cast<int>(end.native());
}

// While it lives, a write to a pipe whose reader is gone fails with `EPIPE` instead of ending
// the process: SIGPIPE is blocked on this thread, and one that a write raised is taken back
// before the old mask returns.
class SigpipeGuard {
  public:
    SigpipeGuard() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    void write_failed_with_epipe() { raised_ = true; }

    ~SigpipeGuard() {
        if (raised_ && !was_pending_) {
            const timespec no_wait{0, 0};
            posix::retry_on_eintr([&] { return sigtimedwait(&pipe_only_, nullptr, &no_wait); });
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipe_only_;
    sigset_t previous_;
    bool was_pending_ = false;
    bool raised_ = false;
};

// The tool's standard input: the bytes not yet written. The end is closed once all are written,
// or when writing fails: a tool may exit without reading its input, which is no error.
struct InputFeed {
    PipeEnd& end;
    std::string_view rest;

    void write_what_fits(SigpipeGuard& sigpipe) {
        while (!rest.empty()) {
            const std::size_t size = rest.size() < SSIZE_MAX ? rest.size() : SSIZE_MAX;
            const ssize_t written =
                posix::retry_on_eintr([&] { return ::write(descriptor(end), rest.data(), size); });
            if (written > 0) {
                rest.remove_prefix(static_cast<std::size_t>(written));
                continue;
            }
            if (written == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (written == -1 && errno == EPIPE)
                sigpipe.write_failed_with_epipe();
            break;
        }
        end.close();
    }
};

// One output stream being drained. A read error leaves the stream empty, as if the tool had
// written nothing.
struct OutputDrain {
    PipeEnd& end;
    ChunkedBytes bytes;

    void read_what_is_there() {
        for (;;) {
            const std::span<char> room = bytes.room();
            const ssize_t got = posix::retry_on_eintr(
                [&] { return ::read(descriptor(end), room.data(), room.size()); });
            if (got > 0) {
                bytes.commit(static_cast<std::size_t>(got));
                // A short read has emptied the pipe; asking again would only say so.
                if (static_cast<std::size_t>(got) < room.size())
                    return;
                continue;
            }
            if (got == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got == -1)
                bytes = ChunkedBytes();
            end.close();
            return;
        }
    }
};

// A thread draining one output to its end of file, for an output grown large. Its end of a
// socket pair hangs up when it ends, which wakes the loop's poll; the loop hangs up its own end
// to stop it early (the run's stop, the time limit's grace). Until it has ended, only it
// touches the drain.
class StreamReader {
  public:
    StreamReader() = default;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    // Leaving the run by any path stops the thread before the drain it fills goes.
    ~StreamReader() {
        stop();
        close_ends();
    }

    // Whether `drain` is this reader's now.
    bool holds(const OutputDrain& drain) const { return drain_ == &drain; }
    bool running() const { return drain_ != nullptr; }
    // Whether a thread was asked for in this run already (one reader per run is enough).
    bool tried() const { return tried_; }
    // The descriptor that turns readable once the thread has ended.
    int ended_descriptor() const { return loop_end_; }

    // Starts draining `drain` on a thread of its own. When the system gives no thread (or no
    // socket pair), the loop goes on draining it itself, as it does a smaller output. Throws
    // `std::bad_alloc`.
    void start(OutputDrain& drain) {
        tried_ = true;
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == -1)
            return;
        loop_end_ = ends[0];
        reader_end_ = ends[1];
        PlatformResult<NativeThread> thread = start_native_thread(
            [this, &drain] { read_to_the_end(drain); }, reader_stack_size, "stream reader");
        if (!thread) {
            close_ends();
            return;
        }
        thread_ = std::move(thread).value();
        drain_ = &drain;
    }

    // Waits for the thread, which has ended or was stopped; the drain is the loop's again.
    // Throws `std::bad_alloc` when the thread ran out of memory; returns the error of a poll
    // that failed in it.
    PlatformResult<void> finish() {
        stop();
        close_ends();
        if (out_of_memory_)
            throw std::bad_alloc();
        if (poll_error_ != 0)
            return err(PlatformError::from_os_code(poll_error_));
        return {};
    }

  private:
    void read_to_the_end(OutputDrain& drain) {
        try {
            for (;;) {
                drain.read_what_is_there();
                if (!drain.end.is_open())
                    break;
                pollfd watched[2] = {{descriptor(drain.end), POLLIN, 0}, {reader_end_, POLLIN, 0}};
                if (posix::retry_on_eintr([&] { return ::poll(watched, 2, -1); }) == -1) {
                    poll_error_ = errno;
                    break;
                }
                if (watched[1].revents != 0)
                    break;
            }
        } catch (const std::bad_alloc&) {
            out_of_memory_ = true;
        }
        ::shutdown(reader_end_, SHUT_RDWR);
    }

    void stop() {
        if (drain_ == nullptr)
            return;
        ::shutdown(loop_end_, SHUT_RDWR);
        thread_.join();
        drain_ = nullptr;
    }

    void close_ends() {
        for (int* end : {&loop_end_, &reader_end_}) {
            if (*end != -1)
                posix::close_descriptor(std::exchange(*end, -1));
        }
    }

    OutputDrain* drain_ = nullptr;
    bool tried_ = false;
    int loop_end_ = -1;
    int reader_end_ = -1;
    NativeThread thread_;
    // Written by the thread before it ends, read after it was joined.
    bool out_of_memory_ = false;
    int poll_error_ = 0;
};

// Until the tool is reaped, leaving the run by any path (an exception included) ends the tool
// and reaps it, so that no process of the run outlives it. Meanwhile the run's stop ends the
// tool.
class ToolGuard {
  public:
    explicit ToolGuard(ChildProcess& process)
        : process_(process), stop_watch_(watch_run_stop([&process] { process.end(); })) {}
    ToolGuard(const ToolGuard&) = delete;
    ToolGuard& operator=(const ToolGuard&) = delete;
    ~ToolGuard() {
        if (!reaped_) {
            stop_watch_ = RunStopWatch();
            process_.terminate_and_reap();
        }
    }

    // Whether the tool has exited by `deadline`; it is not reaped. Looked at with growing pauses:
    // the outputs are closed by now, so the tool is exiting or has closed them on purpose.
    PlatformResult<bool> exited_by(Clock::time_point deadline) {
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            siginfo_t info{};
            if (posix::retry_on_eintr([&] {
                    return ::waitid(P_PID, static_cast<id_t>(process_.native()), &info,
                                    WEXITED | WNOHANG | WNOWAIT);
                }) == -1) {
                return err(PlatformError::last_os_error());
            }
            if (info.si_pid != 0)
                return true;
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

    // The signal that has stopped the tool, or 0 while it is not stopped.
    int stop_signal() const {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(process_.native()), &info,
                     WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0 && info.si_code == CLD_STOPPED) {
            return info.si_status;
        }
        return 0;
    }

    // The tool is waited for before the stop watch goes, and reaped only after: a stop that
    // comes meanwhile still finds the tool's pid, never one reused by another process.
    PlatformResult<std::uint32_t> reap() {
        const pid_t child = static_cast<pid_t>(process_.native());
        siginfo_t info{};
        if (posix::retry_on_eintr([&] {
                return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
            }) == -1) {
            return err(PlatformError::last_os_error());
        }
        stop_watch_ = RunStopWatch();
        PlatformResult<std::uint32_t> status = process_.wait();
        reaped_ = status.ok();
        return status;
    }

  private:
    ChildProcess& process_;
    RunStopWatch stop_watch_;
    bool reaped_ = false;
};

// Hands `drain` to a reader thread once it has grown large, while `more_going_on` (its other
// output or the input) still keeps the loop busy: alone, the loop reads as fast.
void hand_over_if_large(StreamReader& reader, OutputDrain& drain, bool more_going_on) {
    if (more_going_on && !reader.tried() && drain.end.is_open() &&
        drain.bytes.size() >= own_reader_from) {
        reader.start(drain);
    }
}

PlatformResult<DrivenRun> drive_until_reaped(StartedTool& tool,
                                             const std::optional<std::string>& input,
                                             std::optional<Clock::time_point> deadline,
                                             ToolGuard& guard) {
    InputFeed feed{tool.input, input ? std::string_view(*input) : std::string_view()};
    // Without input bytes the tool sees end of file as soon as the run starts waiting.
    if (feed.rest.empty())
        tool.input.close();
    OutputDrain output{tool.output, {}};
    OutputDrain error{tool.error, {}};
    // After the drains: gone first, it stops the thread filling one of them.
    StreamReader reader;
    // Whether the loop drains `drain` itself now and is still to.
    const auto drained_here = [&reader](const OutputDrain& drain) {
        return !reader.holds(drain) && drain.end.is_open();
    };
    bool timed_out = false;
    bool output_held = false;
    // The signal that stopped the tool, once it was seen stopped twice and ended.
    int stop_signal = 0;
    int stopped_at_last_look = 0;
    {
        std::optional<SigpipeGuard> sigpipe;
        if (tool.input.is_open())
            sigpipe.emplace();
        // Set once the tool was ended: the outputs are drained until then, no longer.
        std::optional<Clock::time_point> give_up;
        while (tool.input.is_open() || drained_here(output) || drained_here(error) ||
               reader.running()) {
            pollfd watched[3];
            nfds_t count = 0;
            if (tool.input.is_open())
                watched[count++] = {descriptor(tool.input), POLLOUT, 0};
            if (drained_here(output))
                watched[count++] = {descriptor(tool.output), POLLIN, 0};
            if (drained_here(error))
                watched[count++] = {descriptor(tool.error), POLLIN, 0};
            // The reader holds one output, so three descriptors at most are watched here.
            if (reader.running())
                watched[count++] = {reader.ended_descriptor(), POLLIN, 0};
            Clock::time_point wake = give_up ? *give_up : Clock::now() + stop_check_interval;
            if (deadline && !give_up && *deadline < wake)
                wake = *deadline;
            const int ready = posix::retry_on_eintr(
                [&] { return ::poll(watched, count, milliseconds_until(wake)); });
            if (ready == -1)
                return err(PlatformError::last_os_error());
            const Clock::time_point now = Clock::now();
            // A stopped tool writes nothing, so only a quiet wait looks; stopped at two looks in
            // a row, it is not one the whole terminal job was stopped with and goes on with.
            if (ready == 0 && !give_up && stop_signal == 0) {
                const int stopped = guard.stop_signal();
                if (stopped != 0 && stopped == stopped_at_last_look) {
                    stop_signal = stopped;
                    tool.process.end();
                    tool.input.close();
                    give_up = now + ended_grace;
                }
                stopped_at_last_look = stopped;
            }
            if (give_up && now >= *give_up) {
                if (PlatformResult<void> finished = reader.finish(); !finished)
                    return err(std::move(finished).error());
                tool.input.close();
                tool.output.close();
                tool.error.close();
                break;
            }
            if (!give_up && deadline && now >= *deadline) {
                // Told apart from a tool that ran long: one that had exited by itself.
                const PlatformResult<bool> exited = guard.exited_by(now);
                output_held = exited.ok() && exited.value();
                tool.process.end();
                timed_out = true;
            }
            // The stop has ended the tool already; what it started may hold the pipes on.
            if (!give_up && (timed_out || run_stop_requested())) {
                tool.input.close();
                give_up = now + ended_grace;
            }
            for (nfds_t index = 0; index < count; ++index) {
                if (watched[index].revents == 0)
                    continue;
                const int fd = watched[index].fd;
                if (reader.running() && fd == reader.ended_descriptor()) {
                    if (PlatformResult<void> finished = reader.finish(); !finished)
                        return err(std::move(finished).error());
                } else if (tool.input.is_open() && fd == descriptor(tool.input)) {
                    feed.write_what_fits(*sigpipe);
                } else if (drained_here(output) && fd == descriptor(tool.output)) {
                    output.read_what_is_there();
                    hand_over_if_large(reader, output, tool.input.is_open() || drained_here(error));
                } else if (drained_here(error) && fd == descriptor(tool.error)) {
                    error.read_what_is_there();
                    hand_over_if_large(reader, error, tool.input.is_open() || drained_here(output));
                }
            }
        }
    }
    // The outputs may close before the tool exits; the limit holds until it has.
    if (deadline && !timed_out && stop_signal == 0) {
        PlatformResult<bool> exited = guard.exited_by(*deadline);
        if (!exited)
            return err(std::move(exited).error());
        if (!exited.value()) {
            tool.process.end();
            timed_out = true;
        }
    }
    PlatformResult<std::uint32_t> status = guard.reap();
    if (!status)
        return err(std::move(status).error());
    const RunEnding ending = stop_signal != 0 ? RunEnding::stopped
                             : !timed_out     ? RunEnding::finished
                             : output_held    ? RunEnding::output_held
                                              : RunEnding::timed_out;
    return DrivenRun{ending,
                     {status.value(), CapturedBytes(std::move(output.bytes)),
                      CapturedBytes(std::move(error.bytes)), tool.process.ended_by_signal()},
                     stop_signal};
}

}  // namespace

PlatformResult<DrivenRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input,
                                     std::optional<std::chrono::nanoseconds> limit) {
    ToolGuard guard(tool.process);
    try {
        std::optional<Clock::time_point> deadline;
        if (limit)
            deadline = tool_deadline(*limit);
        return drive_until_reaped(tool, input, deadline, guard);
    } catch (const std::bad_alloc&) {
        // The buffers are gone with the frame that threw; the guard ends and reaps the tool.
        return DrivenRun{RunEnding::out_of_memory, {}};
    }
}

}  // namespace caserun
