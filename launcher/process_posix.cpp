#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/environment.h"
#include "base/fd_posix.h"
#include "base/process_tree.h"
#include "launcher/environment_block.h"
#include "launcher/launch_errors.h"
#include "launcher/launch_seams_posix.h"
#include "launcher/process.h"
#include "launcher/program_search.h"

extern char** environ;

namespace caserun {

namespace {

int descriptor(std::intptr_t native) {
    return static_cast<int>(native);
}

// C strings stop at the first NUL, so an argument holding `a`, NUL, `b` would reach the tool as
// just `a`.
bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Builds the null-terminated array that an exec call expects: two strings give three entries. The
// pointers lead into `strings`, which must outlive the result and not be changed or moved
// meanwhile.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

PlatformResult<StartedTool> start_tool(const LaunchDescription& description,
                                       bool own_process_group) {
    if (holds_nul(description.program))
        return err(nul_byte_error());
    std::vector<std::string> arguments{description.program};
    for (const std::string& argument : description.arguments) {
        if (holds_nul(argument))
            return err(nul_byte_error());
        arguments.push_back(argument);
    }
    PlatformResult<std::string> path =
        resolve_program(description.program, description.environment);
    if (!path)
        return err(std::move(path).error());

    std::vector<std::string> variables;
    if (!description.environment.empty()) {
        PlatformResult<std::vector<std::string>> strings =
            environment_strings(merge_environment(environment_snapshot(), description.environment));
        if (!strings)
            return err(std::move(strings).error());
        variables = std::move(strings).value();
    }
    // In the terminal's foreground the tool stays in the suite's group, where the terminal
    // lets it read and write as it lets a command from the shell.
    own_process_group = own_process_group && tools_lead_own_groups();
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(variables);

    return start_with_pipes(
        [&](const LaunchSeams& seams, const ToolEnds& ends) {
            const SpawnRequest request{
                path.value().c_str(),
                argv.data(),
                description.environment.empty() ? environ : envp.data(),
                {static_cast<int>(ends[0]), static_cast<int>(ends[1]), static_cast<int>(ends[2])},
                own_process_group};
            return seams.start_process(request);
        },
        own_process_group);
}

void PipeEnd::close_native(std::intptr_t native) {
    posix::close_descriptor(descriptor(native));
}

// A process id needs no release. A child that was not reaped by then is neither ended nor waited
// for here.
ChildProcess::~ChildProcess() = default;

PlatformResult<std::uint32_t> ChildProcess::wait() {
    // Never `waitpid(-1)`: that would reap some other run's tool.
    if (native_ == gone)
        return err(PlatformError::from_os_code(ECHILD));
    // The keeper lets the tool go while the tool's number is still its own.
    siginfo_t info{};
    if (posix::retry_on_eintr([&] {
            return ::waitid(P_PID, static_cast<id_t>(native_), &info, WEXITED | WNOWAIT);
        }) == -1) {
        return err(PlatformError::last_os_error());
    }
    forget_tool(native_);
    PlatformResult<int> reaped = reap_tool(native_);
    if (!reaped)
        return err(std::move(reaped).error());
    native_ = gone;
    const int status = reaped.value();
    if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
        return static_cast<std::uint32_t>(128 + WTERMSIG(status));
    }
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

void ChildProcess::end() const {
    if (native_ == gone)
        return;
    const pid_t child = static_cast<pid_t>(native_);
    // The tool is not reaped yet, so its number (and its group's) is still its own. What it
    // started goes with it, also what left its group; where the system has no process
    // descriptors, its group does.
    if (end_tool_and_descendants(native_))
        return;
    if (own_group_)
        ::killpg(child, SIGKILL);
    else
        ::kill(child, SIGKILL);
}

void ChildProcess::terminate_and_reap() {
    if (native_ == gone)
        return;
    end();
    (void)wait();
    native_ = gone;
}

}  // namespace caserun
