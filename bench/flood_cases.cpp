// Two cases that capture a flooding child, for the peak resident size of a case's process:
// one that passes with BENCH_FLOOD_BYTES (default 1 GiB) per stream, and one that fails with
// BENCH_FAILING_FLOOD_BYTES (default 256 MiB) of 0xFF per stream and puts both outputs, decoded
// as the suite's cases decode them, in its failure message. Run one case per process.

#include <cstdlib>
#include <string>

#include "base/case_abort.h"
#include "base/debug_text.h"
#include "base/utf8.h"
#include "launcher/launcher.h"
#include "runner/registration.h"

using namespace caserun;

static std::string size_from(const char* variable, unsigned long long fallback) {
    const char* text = std::getenv(variable);
    return text != nullptr && text[0] != '\0' ? std::string(text) : std::to_string(fallback);
}

CASERUN_TEST(passing_flood) {
    const std::string bytes = size_from("BENCH_FLOOD_BYTES", 1ull << 30);
    LaunchDescription flood;
    flood.program = BENCH_FLOOD_CHILD;
    add_args(flood, {bytes, "120", "0"});
    const CapturedRun run = expect(run_captured(flood), "spawn the flood child");
    if (!succeeded(run))
        fail("expected success; status=" + debug_exit_status(run.status));
    if (run.stdout_bytes.size() != std::stoull(bytes) ||
        run.stderr_bytes.size() != std::stoull(bytes))
        fail("bytes were lost");
}

CASERUN_TEST(failing_flood) {
    const std::string bytes = size_from("BENCH_FAILING_FLOOD_BYTES", 256ull << 20);
    LaunchDescription flood;
    flood.program = BENCH_FLOOD_CHILD;
    add_args(flood, {bytes, "255", "1"});
    const CapturedRun run = expect(run_captured(flood), "spawn the flood child");
    const std::string stderr_text = decode_utf8_lossy(run.stderr_bytes);
    const std::string stdout_text = decode_utf8_lossy(run.stdout_bytes);
    if (!succeeded(run)) {
        fail("expected success; status=" + debug_exit_status(run.status) +
             " stdout=" + stdout_text + " stderr=" + stderr_text);
    }
}
