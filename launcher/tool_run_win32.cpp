// The Windows tool run: a writer thread for the tool's input and one reader thread for each of
// its outputs, while the case's thread waits for the tool.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "base/case_abort.h"
#include "base/chunked_bytes.h"
#include "base/run_stop.h"
#include "base/tool_time_limit.h"
#include "base/win32_headers.h"
#include "base/write_all.h"
#include "launcher/launch_seams.h"
#include "launcher/tool_run.h"

namespace caserun {

namespace {

HANDLE handle_of(const PipeEnd& end) {
    return reinterpret_cast<HANDLE>(end.native());
}

// The suite's pipe ends are open for overlapped I/O; each transfer is started and then waited
// for on an event of its own.
class Transfer {
  public:
    Transfer() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (event_ != nullptr)
            CloseHandle(event_);
    }

    PlatformResult<DWORD> run(HANDLE file, bool writing, void* data, DWORD size) {
        if (event_ == nullptr)
            return err(PlatformError::last_os_error());
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        const BOOL done = writing ? WriteFile(file, data, size, nullptr, &overlapped)
                                  : ReadFile(file, data, size, nullptr, &overlapped);
        if (!done && GetLastError() != ERROR_IO_PENDING)
            return err(PlatformError::last_os_error());
        DWORD count = 0;
        if (!GetOverlappedResult(file, &overlapped, &count, TRUE)) {
            return err(PlatformError::last_os_error());
        }
        return count;
    }

  private:
    HANDLE event_;
};

constexpr std::size_t largest_write = 1 << 20;

// Writes `bytes` in order. A write the platform interrupts is made again; any other failure, or
// a write that takes no byte, ends the writing with an error.
PlatformResult<void> write_all(const PipeEnd& end, std::string_view bytes) {
    Transfer transfer;
    return write_whole_buffer(bytes, [&](std::string_view rest) -> PlatformResult<std::size_t> {
        const DWORD size =
            static_cast<DWORD>(rest.size() < largest_write ? rest.size() : largest_write);
        PlatformResult<DWORD> written =
            transfer.run(handle_of(end), true, const_cast<char*>(rest.data()), size);
        if (!written)
            return err(std::move(written).error());
        return static_cast<std::size_t>(written.value());
    });
}

// Reads until end of file into `bytes`. A read that the run cancelled also ends the stream,
// keeping what was read.
PlatformResult<void> read_to_end(const PipeEnd& end, ChunkedBytes& bytes) {
    Transfer transfer;
    for (;;) {
        const std::span<char> room = bytes.room();
        const DWORD size =
            static_cast<DWORD>(room.size() < largest_write ? room.size() : largest_write);
        PlatformResult<DWORD> got = transfer.run(handle_of(end), false, room.data(), size);
        // The tool's end closes by breaking the pipe: that is the end of the stream.
        if (!got) {
            const std::optional<std::int32_t> code = got.error().os_code();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_OPERATION_ABORTED)
                return {};
            return err(std::move(got).error());
        }
        // A zero-byte read only answers a zero-byte write; the stream goes on.
        bytes.commit(got.value());
    }
}

// A manual-reset event, closed when destroyed.
class Event {
  public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() {
        if (handle_ != nullptr)
            CloseHandle(handle_);
    }
    bool made() const { return handle_ != nullptr; }
    HANDLE handle() const { return handle_; }
    void set() const { SetEvent(handle_); }

  private:
    HANDLE handle_;
};

// The threads of a run only move bytes; their frames are small and their buffers on the heap.
constexpr std::size_t helper_stack_size = 64 * 1024;

// How long the readers may go on after the tool was ended: a process the tool started may
// still hold its pipes, and the run returns without waiting for it.
constexpr DWORD ended_grace_ms = 500;

// What one helper thread works on. Shared with the thread, so that a thread left to end on
// its own still owns everything it touches.
struct PipeJob {
    PipeEnd pipe;
    // Set when the thread's body is done.
    Event finished;
    // Guards the pipe against a cancel while the writer closes it.
    std::mutex closing;
    std::string input;
    ChunkedBytes output;
    // Set on the run's `attention` event too: the run must end the tool.
    std::atomic<bool> out_of_memory{false};
    HANDLE attention = nullptr;

    // Makes a blocked transfer on the pipe return.
    void cancel() {
        const std::lock_guard<std::mutex> guard(closing);
        if (pipe.is_open())
            CancelIoEx(handle_of(pipe), nullptr);
    }
};

std::function<void()> writer_body(std::shared_ptr<PipeJob> job) {
    return [job] {
        // A tool may exit without reading its input; the failed write is of no interest then.
        (void)write_all(job->pipe, job->input);
        {
            const std::lock_guard<std::mutex> guard(job->closing);
            job->pipe.close();
        }
        job->finished.set();
    };
}

// A read error leaves the stream empty, as if the tool had written nothing. Running out of
// memory is told to the case's thread, which ends the tool and reports it.
std::function<void()> reader_body(std::shared_ptr<PipeJob> job) {
    return [job] {
        try {
            if (!read_to_end(job->pipe, job->output))
                job->output = ChunkedBytes();
        } catch (const std::bad_alloc&) {
            job->output = ChunkedBytes();
            job->out_of_memory = true;
            SetEvent(job->attention);
        }
        job->finished.set();
    };
}

// The helper threads of one run, in the order they were started.
class RunThreads {
  public:
    // Room for all three up front: callers keep references to the threads.
    explicit RunThreads(StartedTool& tool) : tool_(tool) { threads_.reserve(3); }

    // Aborts the case when the thread cannot be started.
    NativeThread& start(std::shared_ptr<PipeJob> job, std::function<void()> body) {
        PlatformResult<NativeThread> started =
            launch_seams().start_thread(std::move(body), helper_stack_size, std::string());
        if (!started)
            abandon(started.error());
        jobs_.push_back(std::move(job));
        threads_.push_back(std::move(started).value());
        return threads_.back();
    }

    void detach_all() {
        for (NativeThread& thread : threads_)
            thread.detach();
    }

    // Waits for every thread. After the tool was ended, a thread still blocked when the grace
    // is over has its transfer cancelled.
    void join_all(bool tool_ended) {
        if (tool_ended) {
            std::vector<HANDLE> events;
            for (const std::shared_ptr<PipeJob>& job : jobs_)
                events.push_back(job->finished.handle());
            if (!events.empty() &&
                WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), TRUE,
                                       ended_grace_ms) != WAIT_OBJECT_0) {
                for (const std::shared_ptr<PipeJob>& job : jobs_)
                    job->cancel();
            }
        }
        for (NativeThread& thread : threads_)
            thread.join();
    }

    // Ends the tool and waits for the threads already started: the run cannot go on.
    void end_tool_and_join() {
        tool_.input.close();
        tool_.process.terminate_and_reap();
        join_all(true);
    }

  private:
    // The tool is ended first: only then are the threads already started sure to finish, and
    // a case that aborts leaves no process, handle or thread of its run behind.
    [[noreturn]] void abandon(const PlatformError& error) {
        end_tool_and_join();
        fail("failed to spawn thread: " + error.debug_text());
    }

    StartedTool& tool_;
    std::vector<std::shared_ptr<PipeJob>> jobs_;
    std::vector<NativeThread> threads_;
};

using Clock = std::chrono::steady_clock;

enum class Woken { done, attention, deadline, failed };

// Waits until `done` or `attention` is set, or the deadline (if any) has passed.
Woken wait_for(HANDLE done, HANDLE attention, std::optional<Clock::time_point> deadline) {
    const HANDLE handles[2] = {done, attention};
    DWORD timeout = INFINITE;
    if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
        timeout = left.count() <= 0          ? 0
                  : left.count() >= INFINITE ? INFINITE - 1
                                             : static_cast<DWORD>(left.count());
    }
    switch (WaitForMultipleObjects(2, handles, FALSE, timeout)) {
        case WAIT_OBJECT_0:
            return Woken::done;
        case WAIT_OBJECT_0 + 1:
            return Woken::attention;
        case WAIT_TIMEOUT:
            return Woken::deadline;
        default:
            return Woken::failed;
    }
}

// Waits until every one of `drains` is set, `attention` is set or the deadline (if any) has
// passed; `done` when the drains are.
Woken wait_for_drains(std::vector<HANDLE> drains, HANDLE attention,
                      std::optional<Clock::time_point> deadline) {
    while (!drains.empty()) {
        const Woken woken = wait_for(drains.back(), attention, deadline);
        if (woken != Woken::done)
            return woken;
        drains.pop_back();
    }
    return Woken::done;
}

std::shared_ptr<PipeJob> make_job(PipeEnd pipe, HANDLE attention) {
    auto job = std::make_shared<PipeJob>();
    job->pipe = std::move(pipe);
    job->attention = attention;
    return job;
}

PlatformResult<DrivenRun> drive_with_threads(StartedTool& tool,
                                             const std::optional<std::string>& input,
                                             std::optional<Clock::time_point> deadline,
                                             RunThreads& threads, const Event& attention) {
    std::shared_ptr<PipeJob> output = make_job(std::move(tool.output), attention.handle());
    std::shared_ptr<PipeJob> error = make_job(std::move(tool.error), attention.handle());
    std::shared_ptr<PipeJob> writer;
    if (input) {
        writer = make_job(std::move(tool.input), attention.handle());
        writer->input = *input;
    }
    for (const std::shared_ptr<PipeJob>& job : {output, error, writer}) {
        if (job && !job->finished.made()) {
            PlatformError failed = PlatformError::last_os_error();
            threads.end_tool_and_join();
            return err(std::move(failed));
        }
    }
    if (writer)
        threads.start(writer, writer_body(writer));
    threads.start(output, reader_body(output));
    threads.start(error, reader_body(error));

    // The handle stays open until the run returns, after the watch is gone. The stop wakes
    // the case's thread too, wherever it waits.
    const RunStopWatch stop_watch = watch_run_stop([&tool, &attention] {
        tool.process.end();
        attention.set();
    });
    bool ended = false;
    bool timed_out = false;
    if (writer) {
        const Woken woken = wait_for(writer->finished.handle(), attention.handle(), deadline);
        if (woken != Woken::done) {
            tool.process.end();
            ended = true;
            timed_out = woken == Woken::deadline;
        }
    }
    // Without input bytes the tool sees end of file only now.
    tool.input.close();
    if (!ended) {
        const Woken woken =
            wait_for(reinterpret_cast<HANDLE>(tool.process.native()), attention.handle(), deadline);
        if (woken == Woken::failed) {
            PlatformError failed = PlatformError::last_os_error();
            threads.detach_all();
            return err(std::move(failed));
        }
        if (woken == Woken::attention || woken == Woken::deadline) {
            tool.process.end();
            ended = true;
            timed_out = woken == Woken::deadline;
        }
    }
    PlatformResult<std::uint32_t> status = tool.process.wait();
    if (!status) {
        threads.detach_all();
        return err(std::move(status).error());
    }
    // The tool has exited by itself; a process it started may still hold its outputs. The
    // bound and the stop hold until both are drained, as they hold for the tool.
    bool output_held = false;
    if (!ended) {
        const Woken woken = wait_for_drains({output->finished.handle(), error->finished.handle()},
                                            attention.handle(), deadline);
        ended = woken != Woken::done;
        output_held = woken == Woken::deadline;
        timed_out = output_held;
    }
    // A stop has ended the tool as well; what it started may hold the pipes on.
    threads.join_all(ended || run_stop_requested());
    if (output->out_of_memory || error->out_of_memory)
        return DrivenRun{RunEnding::out_of_memory, {}};
    const RunEnding ending = !timed_out    ? RunEnding::finished
                             : output_held ? RunEnding::output_held
                                           : RunEnding::timed_out;
    return DrivenRun{ending,
                     {status.value(), CapturedBytes(std::move(output->output)),
                      CapturedBytes(std::move(error->output)), 0}};
}

}  // namespace

PlatformResult<DrivenRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input,
                                     std::optional<std::chrono::nanoseconds> limit) {
    Event attention;
    if (!attention.made()) {
        PlatformError failed = PlatformError::last_os_error();
        tool.process.terminate_and_reap();
        return err(std::move(failed));
    }
    RunThreads threads(tool);
    try {
        std::optional<Clock::time_point> deadline;
        if (limit)
            deadline = tool_deadline(*limit);
        return drive_with_threads(tool, input, deadline, threads, attention);
    } catch (const std::bad_alloc&) {
        // Copying the input or making a job ran out of memory on the case's own thread.
        threads.end_tool_and_join();
        return DrivenRun{RunEnding::out_of_memory, {}};
    }
}

}  // namespace caserun
