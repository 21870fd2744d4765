// The Windows tool run: a writer thread for the tool's input and one reader thread for each of
// its outputs, while the case's thread waits for the tool.

#include <memory>
#include <vector>

#include "base/case_abort.h"
#include "base/chunked_bytes.h"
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

// Reads until end of file and returns every byte, in order.
PlatformResult<ChunkedBytes> read_to_end(const PipeEnd& end) {
    Transfer transfer;
    ChunkedBytes bytes;
    for (;;) {
        const std::span<char> room = bytes.room();
        const DWORD size =
            static_cast<DWORD>(room.size() < largest_write ? room.size() : largest_write);
        PlatformResult<DWORD> got = transfer.run(handle_of(end), false, room.data(), size);
        // The tool's end closes by breaking the pipe: that is the end of the stream.
        if (!got) {
            if (got.error().os_code() == ERROR_BROKEN_PIPE)
                return bytes;
            return err(std::move(got).error());
        }
        // A zero-byte read only answers a zero-byte write; the stream goes on.
        bytes.commit(got.value());
    }
}

// The threads of a run only move bytes; their frames are small and their buffers on the heap.
constexpr std::size_t helper_stack_size = 64 * 1024;

// What one helper thread works on. Shared with the thread, so that a thread left to end on
// its own still owns everything it touches.
struct InputJob {
    PipeEnd pipe;
    std::string bytes;
};
struct OutputJob {
    PipeEnd pipe;
    ChunkedBytes bytes;
};

std::function<void()> writer_body(std::shared_ptr<InputJob> job) {
    return [job] {
        // A tool may exit without reading its input; the failed write is of no interest then.
        (void)write_all(job->pipe, job->bytes);
        job->pipe.close();
    };
}

// A read error leaves the stream empty, as if the tool had written nothing.
std::function<void()> reader_body(std::shared_ptr<OutputJob> job) {
    return [job] {
        PlatformResult<ChunkedBytes> read = read_to_end(job->pipe);
        if (read)
            job->bytes = std::move(read).value();
        job->pipe.close();
    };
}

// The helper threads of one run, in the order they were started.
class RunThreads {
  public:
    // Room for all three up front: callers keep references to the threads.
    explicit RunThreads(StartedTool& tool) : tool_(tool) { threads_.reserve(3); }

    // Aborts the case when the thread cannot be started.
    NativeThread& start(std::function<void()> body) {
        PlatformResult<NativeThread> started =
            launch_seams().start_thread(std::move(body), helper_stack_size, std::string());
        if (!started)
            abandon(started.error());
        threads_.push_back(std::move(started).value());
        return threads_.back();
    }

    void detach_all() {
        for (NativeThread& thread : threads_)
            thread.detach();
    }

  private:
    // The tool is ended first: only then are the threads already started sure to finish, and
    // a case that aborts leaves no process, handle or thread of its run behind.
    [[noreturn]] void abandon(const PlatformError& error) {
        tool_.input.close();
        tool_.process.terminate_and_reap();
        for (NativeThread& thread : threads_)
            thread.join();
        fail("failed to spawn thread: " + error.debug_text());
    }

    StartedTool& tool_;
    std::vector<NativeThread> threads_;
};

}  // namespace

PlatformResult<CapturedRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input) {
    RunThreads threads(tool);
    auto output = std::make_shared<OutputJob>(OutputJob{std::move(tool.output), {}});
    auto error = std::make_shared<OutputJob>(OutputJob{std::move(tool.error), {}});
    NativeThread* writer = nullptr;
    if (input) {
        auto job = std::make_shared<InputJob>(InputJob{std::move(tool.input), *input});
        writer = &threads.start(writer_body(std::move(job)));
    }
    NativeThread& output_reader = threads.start(reader_body(output));
    NativeThread& error_reader = threads.start(reader_body(error));

    if (writer != nullptr)
        writer->join();
    // Without input bytes the tool sees end of file only now.
    tool.input.close();
    PlatformResult<std::uint32_t> status = tool.process.wait();
    if (!status) {
        threads.detach_all();
        return err(std::move(status).error());
    }
    output_reader.join();
    error_reader.join();
    return CapturedRun{status.value(), CapturedBytes(std::move(output->bytes)),
                       CapturedBytes(std::move(error->bytes))};
}

}  // namespace caserun
