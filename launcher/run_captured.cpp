#include "launcher/run_captured.h"

#include <memory>
#include <vector>

#include "base/case_abort.h"
#include "launcher/launch_description.h"
#include "launcher/launch_seams.h"
#include "launcher/process.h"

namespace caserun {

namespace {

// The threads of a run only move bytes; their frames are small and their buffers on the heap.
constexpr std::size_t helper_stack_size = 64 * 1024;

// What one helper thread works on. Shared with the thread, so that a thread left to end on
// its own still owns everything it touches.
struct PipeJob {
    PipeEnd pipe;
    std::string bytes;
};

std::function<void()> writer_body(std::shared_ptr<PipeJob> job) {
    return [job] {
        // A tool may exit without reading its input; the failed write is of no interest then.
        (void)job->pipe.write_all(job->bytes);
        job->pipe.close();
    };
}

// A read error leaves the stream empty, as if the tool had written nothing.
std::function<void()> reader_body(std::shared_ptr<PipeJob> job) {
    return [job] {
        PlatformResult<std::string> read = job->pipe.read_to_end();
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
    // a case that aborts leaves no process, descriptor or thread of its run behind.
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

bool succeeded(const CapturedRun& run) {
    return run.status == 0;
}

PlatformResult<CapturedRun> run_captured(const LaunchDescription& description) {
    PlatformResult<StartedTool> started = start_tool(description);
    if (!started)
        return err(std::move(started).error());
    StartedTool& tool = started.value();
    RunThreads threads(tool);

    auto output = std::make_shared<PipeJob>(PipeJob{std::move(tool.output), {}});
    auto error = std::make_shared<PipeJob>(PipeJob{std::move(tool.error), {}});
    NativeThread* writer = nullptr;
    if (description.standard_input) {
        auto input =
            std::make_shared<PipeJob>(PipeJob{std::move(tool.input), *description.standard_input});
        writer = &threads.start(writer_body(std::move(input)));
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
    return CapturedRun{status.value(), std::move(output->bytes), std::move(error->bytes)};
}

}  // namespace caserun
