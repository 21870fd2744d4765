// How `vorn new-alarm` takes in the reminder body of a new alarm: on standard input, from a
// message file, or as a positional argument that an MSYS shell has mangled into a Windows path.

#include <algorithm>
#include <string>

#include "base/case_abort.h"
#include "base/debug_text.h"
#include "launcher/captured_bytes.h"
#include "launcher/launcher.h"
#include "runner/registration.h"
#include "scratch/file_ops.h"
#include "scratch/scratch_dir.h"

using namespace caserun;

// The settings file names the `vorn` built beside the suite, whichever copy the cases start.
static std::string settings_text() {
    std::string path = VORN_BUILD_PATH;
    path = settings_path_text(path);
    return R"({"env":{"VORN":")" + path + R"(","LIVE":")" + path + R"( live"},"hooks":{}})";
}

// Fills a fresh scratch home with the host assistant's configuration and the tool's companion
// folder, and returns a launch of `vorn` that sees that home and nothing of the real user.
LaunchDescription prepare_scratch_home(const std::string& home) {
    const std::string claude = join_path(home, ".claude");
    unwrap(create_dir_tree(claude));
    unwrap(write_file(join_path(claude, "settings.json"), settings_text()));
    unwrap(write_file(join_path(claude, "LIVE_AGENT_IDS.json"), R"({"ids":[],"last_used":""})"));
    const std::string drelk = join_path(home, "drelk");
    unwrap(create_dir_tree(drelk));
    LaunchDescription vorn = unwrap(locate_tool("vorn"));
    set_env(vorn, "HOME", home);
    set_env(vorn, "USERPROFILE", home);
    set_env(vorn, "DRELK_HOME", drelk);
    return vorn;
}

static bool contains(const CapturedBytes& bytes, const char* marker) {
    return bytes.find(marker) != CapturedBytes::npos;
}

CASERUN_TEST(stdin_body_accepted) {
    const ScratchDir home = unwrap(make_scratch_dir());
    LaunchDescription vorn = prepare_scratch_home(home.path());
    add_args(vorn, {"new-alarm", "test-id", "+1h"});
    set_stdin(vorn, "stdin reminder body");
    const CapturedRun run = expect(run_captured(vorn), "spawn vorn");
    // Decoding never makes or removes an ASCII byte, so the marker is searched in the bytes as
    // the tool wrote them; they are decoded only where a failure message is written.
    if (!succeeded(run)) {
        fail("expected success; status=" + debug_exit_status(run.status) + " stdout=" +
             shown_as_text(run.stdout_bytes) + " stderr=" + shown_as_text(run.stderr_bytes));
    }
    if (!contains(run.stderr_bytes, "NEW-ALARM-SCHEDULED")) {
        fail("expected scheduled status; stderr=" + shown_as_text(run.stderr_bytes));
    }
}

CASERUN_TEST(message_file_body_accepted) {
    const ScratchDir home = unwrap(make_scratch_dir());
    const std::string message_path = join_path(home.path(), "msg.txt");
    unwrap(write_file(message_path, "reminder from file\n"));
    LaunchDescription vorn = prepare_scratch_home(home.path());
    add_args(vorn, {"new-alarm", "test-id", "+1h", "--message-file"});
    add_arg(vorn, message_path);
    const CapturedRun run = expect(run_captured(vorn), "spawn vorn");
    // As in the first case, the output is decoded only for a failure message.
    if (!succeeded(run)) {
        fail("expected success; status=" + debug_exit_status(run.status) +
             " stderr=" + shown_as_text(run.stderr_bytes));
    }
    if (!contains(run.stderr_bytes, "NEW-ALARM-SCHEDULED")) {
        fail("expected scheduled status; stderr=" + shown_as_text(run.stderr_bytes));
    }
}

// An MSYS shell turns an argument that begins with "/" into a path under its own installation
// folder; the tool must notice that the body is no longer what the user typed.
CASERUN_TEST(positional_mangled_body_rejected) {
    const ScratchDir home = unwrap(make_scratch_dir());
    LaunchDescription vorn = prepare_scratch_home(home.path());
    add_args(vorn, {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"});
    const CapturedRun run = expect(run_captured(vorn), "spawn vorn");
    const CapturedBytes& stderr_bytes = run.stderr_bytes;
    if (succeeded(run)) {
        fail("expected non-zero exit; stderr=" + shown_as_text(stderr_bytes));
    }
    if (!contains(stderr_bytes, "MSYS-mangled") && !contains(stderr_bytes, "NEW-ALARM-INVALID")) {
        fail("expected rejection diagnostic; stderr=" + shown_as_text(stderr_bytes));
    }
}
