// The suite's process on POSIX: the arguments come from `main`, a closed report pipe must
// become a write error instead of a signal, and the tools must be waited for.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/process_tree.h"
#include "runner/this_process.h"

namespace caserun {
namespace {

int argument_count = 0;
char** argument_vector = nullptr;

// A handler rather than SIG_IGN: an ignored signal stays ignored across exec and would reach
// the tools that cases start, whereas a handler is reset to the default there.
void ignore_broken_pipe(int) {}

// A standard stream closed at start would be taken by the next file the suite opens (a
// report, a pipe), which would then receive what is meant for the stream: each closed one is
// /dev/null instead, as the C start-up of a set-user-id program makes it.
void open_closed_standard_streams() {
    for (int stream = 0; stream < 3; ++stream) {
        if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free number: this stream's, since those below it are open by now.
            const int null = ::open("/dev/null", O_RDWR);
            if (null != stream && null != -1)
                ::close(null);
        }
    }
}

}  // namespace

void prepare_this_process(int argc, char** argv) {
    open_closed_standard_streams();
    argument_count = argc;
    argument_vector = argv;
    struct sigaction action = {};
    action.sa_handler = &ignore_broken_pipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
    // An inherited ignored SIGCHLD makes the system reap the tools by itself, so that waiting
    // for one fails with ECHILD; the cases need it at its default.
    struct sigaction child_default = {};
    child_default.sa_handler = SIG_DFL;
    sigemptyset(&child_default.sa_mask);
    sigaction(SIGCHLD, &child_default, nullptr);
    keep_process_tree();
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> arguments;
    for (int i = 0; i < argument_count; ++i)
        arguments.emplace_back(argument_vector[i]);
    return arguments;
}

// The affinity mask, not the machine's processor count, since a container or `taskset` may
// give the process fewer.
std::size_t available_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<std::size_t>(count);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

void exit_process_abnormally() {
    end_process_tree();
    std::abort();
}

}  // namespace caserun
