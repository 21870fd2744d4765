// Drain throughput and memory: one run of a child that writes `--bytes` bytes to standard
// output and as many to standard error at once, by one of these modes:
//   run_captured   the launcher
//   raw_reserved   posix_spawn, three pipes, two reader threads reading into buffers of the
//                  final size reserved up front, wait
//   raw_discard    the same, but the readers drop the bytes
//   raw_realloc    the same, but the buffers start empty and grow by doubling with `realloc`
//                  (for large blocks glibc moves pages with `mremap` instead of copying)
//   raw_chunked    the same, but the readers fill the launcher's own growing buffer
//                  (`ChunkedBytes`) and never join it into one string: the launcher's drain
//                  without its final copy
// Run one mode per process: the peak resident size printed is that of the whole process.

#include <sys/resource.h>

#include <limits.h>

#include "base/chunked_bytes.h"
#include "bench/bench_report.h"
#include "bench/raw_spawn_posix.h"
#include "launcher/launch_description.h"

namespace {

// The stack the launcher gives its own reader threads.
constexpr std::size_t reader_stack = 64 * 1024;

struct ChunkedDrain {
    int descriptor;
    caserun::ChunkedBytes bytes;
    std::size_t total = 0;
};

void* chunked_drain_main(void* argument) {
    ChunkedDrain& drain = *static_cast<ChunkedDrain*>(argument);
    for (;;) {
        const std::span<char> room = drain.bytes.room();
        const ssize_t got = ::read(drain.descriptor, room.data(), room.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        drain.bytes.commit(static_cast<std::size_t>(got));
        drain.total += static_cast<std::size_t>(got);
    }
    ::close(drain.descriptor);
    return nullptr;
}

pthread_t start_chunked_drain(ChunkedDrain& drain) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, reader_stack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &chunked_drain_main, &drain) != 0) {
        bench::die("pthread_create failed");
    }
    pthread_attr_destroy(&attributes);
    return thread;
}

double peak_resident_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string mode = options.text("--mode", "run_captured");
    const std::string child = options.text("--child", "");
    const auto bytes = options.number("--bytes", (1ull << 30) + (1ull << 20));
    if (child.empty())
        bench::die("--child is required");
    const std::string size_text = std::to_string(bytes);

    std::size_t output_bytes = 0;
    std::size_t error_bytes = 0;
    const double resident_before = peak_resident_bytes();
    const bench::Clock::time_point start = bench::Clock::now();
    if (mode == "run_captured") {
        caserun::LaunchDescription description;
        description.program = child;
        caserun::add_arg(description, size_text);
        caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(description);
        if (!run)
            bench::die("run_captured: " + run.error().debug_text());
        if (run.value().status != 0)
            bench::die("the child failed");
        output_bytes = run.value().stdout_bytes.size();
        error_bytes = run.value().stderr_bytes.size();
    } else if (mode == "raw_reserved" || mode == "raw_discard" || mode == "raw_realloc") {
        char* child_argv[] = {const_cast<char*>(child.c_str()),
                              const_cast<char*>(size_text.c_str()), nullptr};
        bench::RawChild started = bench::raw_spawn(child.c_str(), child_argv);
        ::close(started.input);
        bench::DrainJob output;
        bench::DrainJob error;
        output.descriptor = started.output;
        error.descriptor = started.error;
        output.keep = error.keep = mode != "raw_discard";
        if (mode == "raw_reserved") {
            // One byte more than expected leaves room for the read that sees the end.
            output.reserve(bytes + 1);
            error.reserve(bytes + 1);
        }
        const pthread_t output_reader = bench::start_drain(output, reader_stack);
        const pthread_t error_reader = bench::start_drain(error, reader_stack);
        if (bench::raw_wait(started.pid) != 0)
            bench::die("the child failed");
        pthread_join(output_reader, nullptr);
        pthread_join(error_reader, nullptr);
        output_bytes = output.used;
        error_bytes = error.used;
    } else if (mode == "raw_chunked") {
        char* child_argv[] = {const_cast<char*>(child.c_str()),
                              const_cast<char*>(size_text.c_str()), nullptr};
        bench::RawChild started = bench::raw_spawn(child.c_str(), child_argv);
        ::close(started.input);
        ChunkedDrain output{started.output, {}};
        ChunkedDrain error{started.error, {}};
        const pthread_t output_reader = start_chunked_drain(output);
        const pthread_t error_reader = start_chunked_drain(error);
        if (bench::raw_wait(started.pid) != 0)
            bench::die("the child failed");
        pthread_join(output_reader, nullptr);
        pthread_join(error_reader, nullptr);
        output_bytes = output.total;
        error_bytes = error.total;
    } else {
        bench::die("unknown mode " + mode);
    }
    const double elapsed = bench::seconds_since(start);
    if (output_bytes != bytes || error_bytes != bytes)
        bench::die("bytes were lost");

    const double moved = static_cast<double>(output_bytes + error_bytes);
    bench::ResultLine()
        .add("mode", mode)
        .add("bytes_per_stream", static_cast<double>(bytes))
        .add("seconds", elapsed)
        .add("bytes_per_second", moved / elapsed)
        .add("peak_resident_bytes", peak_resident_bytes())
        .add("resident_before_bytes", resident_before)
        .print();
    return 0;
}
