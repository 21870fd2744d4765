// Start-up on POSIX: the arguments come from `main`, and a closed report pipe must become a
// write error instead of a signal.

#include <signal.h>

#include "runner/runner_main.h"
#include "runner/thread_name.h"

namespace caserun {
namespace {

int argument_count = 0;
char** argument_vector = nullptr;

// A handler rather than SIG_IGN: an ignored signal stays ignored across exec and would reach
// the tools that cases start, whereas a handler is reset to the default there.
void ignore_broken_pipe(int) {}

}  // namespace

int platform_start(int argc, char** argv, void (*entry)()) {
    argument_count = argc;
    argument_vector = argv;
    struct sigaction action = {};
    action.sa_handler = &ignore_broken_pipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
    set_current_thread_name("main");
    entry();
    return 0;
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    for (int i = 0; i < argument_count; ++i)
        arguments.emplace_back(argument_vector[i]);
    return arguments;
}

}  // namespace caserun
