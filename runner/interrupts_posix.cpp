// Interrupts on POSIX: the handler only wakes a watcher thread through a pipe (nothing else is
// safe in a handler), and the watcher does the stopping. Handlers, unlike an ignored
// disposition, are reset to the default in every tool that is started.

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "base/fd_posix.h"
#include "base/native_thread.h"
#include "base/process_tree.h"
#include "runner/interrupts.h"
#include "runner/report/report_file.h"
#include "runner/run_overrides.h"
#include "runner/running_cases.h"

namespace caserun {
namespace {

std::atomic<int> first_signal{0};
int wake_write_end = -1;
int wake_read_end = -1;

void on_interrupt_signal(int signal) {
    int expected = 0;
    if (!first_signal.compare_exchange_strong(expected, signal)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const int saved_errno = errno;
    const char byte = 1;
    (void)!::write(wake_write_end, &byte, 1);
    errno = saved_errno;
}

[[noreturn]] void end_by_signal(int signal) {
    end_process_tree();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

void watch_for_interrupt() {
    char byte = 0;
    // Waits in poll, and reads only what is there: a thread sanitizer runs a handler at once
    // only in a call it knows to block (poll is one, read is not), else when the thread next
    // calls into it. A signal taken while every other thread is stopped (by a debugger or a
    // tracer) would otherwise wait for good.
    for (;;) {
        pollfd wake{wake_read_end, POLLIN, 0};
        if (posix::retry_on_eintr([&] { return ::poll(&wake, 1, -1); }) == 1 &&
            posix::retry_on_eintr([&] { return ::read(wake_read_end, &byte, 1); }) == 1) {
            break;
        }
    }
    const int signal = first_signal.load();
    while (overrides::hold_interrupts())
        ::pause();
    stop_run_for_interrupt(signal);
    // No report of an interrupted run is complete; none is left half written either.
    ReportFile::discard_all_unfinished();
    end_by_signal(signal);
}

}  // namespace

void handle_interrupts() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    wake_read_end = ends[0];
    wake_write_end = ends[1];
    PlatformResult<NativeThread> watcher =
        start_native_thread(&watch_for_interrupt, 0, "interrupts");
    if (!watcher)
        return;
    watcher.value().detach();
    // A closed terminal (SIGHUP) and a terminal's quit key (SIGQUIT) end the run as the
    // interrupt and a CI cancel do.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = &on_interrupt_signal;
        sigemptyset(&action.sa_mask);
        // The first delivery resets the disposition, so a second signal of the same kind ends
        // the process at once even while the first is still being handled.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

void end_by_interrupt() {
    wait_for_running_cases();
    ReportFile::discard_all_unfinished();
    end_by_signal(received_interrupt());
}

}  // namespace caserun
