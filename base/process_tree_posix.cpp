// The process tree on POSIX. Nothing of it exists until the first tool starts: a run that
// starts none (help, a listing, an empty selection) makes no process and changes nothing.
// At the first start the suite becomes a child subreaper (Linux: a process whose parent ends
// while the suite runs becomes the suite's child instead of init's, even one that left its
// group and session), unless it already has children then (a wrapper's `helper & exec suite`),
// whose descendants it must not adopt and then end; a reaper thread reaps the adopted ones as
// they end; and the keeper (keeper_posix.h) is forked, the suite's child. Every tool is known
// by its process descriptor from its start until it is reaped; at its end the suite ends the
// tools still running with what descends from them, lets the keeper go and reaps it, then
// ends every adopted process, and never a child it had before its first tool.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "base/fd_posix.h"
#include "base/keeper_posix.h"
#include "base/native_thread.h"
#include "base/process_tree.h"
#include "base/tool_descent_posix.h"

namespace caserun {

namespace {

using posix::HeldProcess;

// How often the reaper looks for adopted processes that have ended.
constexpr auto reaper_interval = std::chrono::milliseconds(50);
constexpr std::size_t reaper_stack_size = 64 * 1024;
// Room for the tools and what descends from them when the suite ends them.
constexpr std::size_t ending_room = 16384;

// Set at start-up by a program that keeps its tree (the suite): only then does the first start
// make the keeper and the subreaper.
std::atomic<bool> keeping{false};
std::atomic<bool> keeper_wanted{true};
// Made once, by the first start, under `first_start`; read after `prepared` is seen set.
std::mutex first_start;
std::atomic<bool> prepared{false};
bool own_groups = true;
bool adopting = false;
std::vector<pid_t> children_before;
int keeper_channel = -1;

// The end of the tree: none yet, under way (in the thread that has `ending_here` set), done.
enum TreeEnd : int { not_ended, ending, ended };
std::atomic<int> tree_end{not_ended};
thread_local bool ending_here = false;

// The tools started and not yet reaped, each with its process descriptor, and how many starts
// are under way: the reaper reaps no process while one is, since the process it finds may be
// a tool not yet known.
std::mutex registry;
std::vector<HeldProcess> tools;
int starts_under_way = 0;
// The keeper, until it is reaped (0 then), and whether the suite's end is about to reap it.
pid_t keeper_id = 0;
bool keeper_claimed = false;

bool is_child_before(pid_t id) {
    return std::find(children_before.begin(), children_before.end(), id) != children_before.end();
}

// Whether the suite has a child at all, living or not yet reaped.
bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// The suite's children as /proc shows them (a look through every process).
std::vector<pid_t> children_now() {
    std::vector<pid_t> children;
    const pid_t self = ::getpid();
    posix::each_process_id([&](pid_t id) {
        pid_t parent = 0;
        pid_t group = 0;
        if (posix::parent_and_group(id, parent, group) && parent == self)
            children.push_back(id);
    });
    return children;
}

// Whether the suite runs in its terminal's foreground: then its tools stay in its process
// group, so that they may use the terminal as a command started from the shell may.
bool in_terminal_foreground() {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal == -1)
        return false;
    const bool foreground = ::tcgetpgrp(terminal) == ::getpgrp();
    posix::close_descriptor(terminal);
    return foreground;
}

bool is_tool(pid_t id) {
    return std::any_of(tools.begin(), tools.end(),
                       [id](const HeldProcess& tool) { return tool.id == id; });
}

// Reaps adopted process `id` if it has ended; never a tool (nor a child from before the first
// tool, though with one the suite adopts nothing).
void reap_if_adopted(pid_t id) {
    if (is_child_before(id))
        return;
    const std::lock_guard<std::mutex> hold(registry);
    if (id == keeper_id) {
        // A keeper that ended early (it could not settle) is reaped here, and not waited on
        // at the end.
        int status = 0;
        if (!keeper_claimed && ::waitpid(id, &status, WNOHANG) == id)
            keeper_id = 0;
        return;
    }
    if (starts_under_way == 0 && !is_tool(id)) {
        int status = 0;
        (void)::waitpid(id, &status, WNOHANG);
    }
}

// Reaps the ended adopted children the system names first, one after another; returns the
// first one it may not reap (a tool its case is about to reap, or one that ended while a start
// was under way), or 0 once none is left.
pid_t reap_those_named_first() {
    for (int round = 0; round < 4096; ++round) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return 0;
        const pid_t first = info.si_pid;
        reap_if_adopted(first);
        siginfo_t again{};
        if (::waitid(P_PID, static_cast<id_t>(first), &again, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            again.si_pid == first) {
            return first;
        }
    }
    return 0;
}

void reap_adopted() {
    pid_t blocked_by = 0;
    for (;;) {
        std::this_thread::sleep_for(reaper_interval);
        // One that cannot be reaped hides the rest; a tool is reaped by its case at once, so
        // only one that still hides them at the next look makes the reaper look through /proc.
        const pid_t blocking = reap_those_named_first();
        if (blocking != 0 && blocking == blocked_by) {
            for (const pid_t child : children_now())
                reap_if_adopted(child);
        }
        blocked_by = blocking;
    }
}

void prepare_first_start() {
    const std::lock_guard<std::mutex> hold(first_start);
    if (prepared.load())
        return;
    own_groups = !in_terminal_foreground();
    if (!keeping.load()) {
        prepared.store(true);
        return;
    }
    if (has_children())
        children_before = children_now();
    pid_t keeper = 0;
    if (keeper_wanted.load() && posix::start_keeper(keeper_channel, keeper)) {
        const std::lock_guard<std::mutex> held(registry);
        keeper_id = keeper;
    }
    // Orphans of a process the suite did not start are not its to adopt.
    adopting = children_before.empty() && ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    if (adopting) {
        PlatformResult<NativeThread> reaper =
            start_native_thread(&reap_adopted, reaper_stack_size, "reaper");
        if (reaper)
            reaper.value().detach();
    }
    prepared.store(true);
}

void send_to_keeper(const posix::KeeperRecord& record, int handle) {
    if (keeper_channel != -1)
        posix::send_to_keeper(keeper_channel, record, handle);
}

// Ends child `id`: through a process descriptor, when /proc says it is still the suite's child
// once the descriptor is open, so that the signal cannot reach a later process that was given
// the same number. Returns whether it was a living child.
bool end_child(pid_t id, pid_t self) {
    const int handle = posix::open_process_handle(id);
    if (handle == -1)
        return false;
    pid_t parent = 0;
    pid_t group = 0;
    bool living = false;
    if (posix::parent_and_group(id, parent, group) && parent == self &&
        posix::still_there(handle)) {
        siginfo_t info{};
        // A zombie is past ending.
        living = ::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == 0;
        if (living) {
            HeldProcess held[1] = {{id, handle, false}};
            posix::end_tools_and_descendants(held, 1, 1);
        }
    }
    posix::close_descriptor(handle);
    return living;
}

// Ends what the suite still has, and lets the keeper go once no tool is left for it to end.
void end_every_process() {
    {
        const std::lock_guard<std::mutex> hold(registry);
        if (!tools.empty()) {
            std::vector<HeldProcess> held(ending_room);
            std::size_t count = 0;
            for (const HeldProcess& tool : tools) {
                if (tool.handle != -1 && count < held.size())
                    held[count++] = tool;
            }
            posix::end_tools_and_descendants(held.data(), count, held.size());
        }
    }
    // The keeper has nothing left to end; the suite waits until it has gone. The socket stays
    // open: a case thread still running after `--fail-fast` may write to it, and a number
    // closed here could by then name another file.
    if (keeper_channel != -1) {
        pid_t keeper = 0;
        {
            const std::lock_guard<std::mutex> hold(registry);
            keeper = keeper_id;
            keeper_claimed = true;
        }
        posix::let_keeper_go(keeper_channel, keeper);
        const std::lock_guard<std::mutex> hold(registry);
        keeper_id = 0;
    }
    // Those that have ended already need no look through /proc.
    if (adopting)
        (void)reap_those_named_first();
    if (adopting && has_children()) {
        // An ended process hands its own children to the suite before it becomes a zombie, so
        // the looks go on until every child is one. One stuck in the kernel does not hold the
        // end for long.
        const pid_t self = ::getpid();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            bool living = false;
            for (const pid_t child : children_now())
                living = end_child(child, self) || living;
            if (!living || std::chrono::steady_clock::now() >= give_up)
                break;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
        }
    }
}

}  // namespace

void keep_process_tree() {
    keeping.store(true);
}

void make_no_keeper() {
    keeper_wanted.store(false);
}

bool tools_lead_own_groups() {
    if (!prepared.load())
        prepare_first_start();
    return own_groups;
}

ToolStart::ToolStart() {
    if (!prepared.load())
        prepare_first_start();
    const std::lock_guard<std::mutex> hold(registry);
    ++starts_under_way;
}

ToolStart::~ToolStart() {
    const std::lock_guard<std::mutex> hold(registry);
    --starts_under_way;
}

void ToolStart::started(std::intptr_t process_id, bool own_group) {
    const pid_t id = static_cast<pid_t>(process_id);
    // The tool is not reaped before it is known: its number is its own.
    const int handle = posix::open_process_handle(id);
    {
        const std::lock_guard<std::mutex> hold(registry);
        tools.push_back({id, handle, own_group});
    }
    send_to_keeper({process_id, posix::KeeperRecord::tool_started, own_group ? 1 : 0}, handle);
}

void forget_tool(std::intptr_t process_id) {
    send_to_keeper({process_id, posix::KeeperRecord::tool_ending, 0}, -1);
}

PlatformResult<int> reap_tool(std::intptr_t process_id) {
    const pid_t id = static_cast<pid_t>(process_id);
    const std::lock_guard<std::mutex> hold(registry);
    int status = 0;
    if (posix::retry_on_eintr([&] { return ::waitpid(id, &status, 0); }) == -1)
        return err(PlatformError::last_os_error());
    for (auto it = tools.begin(); it != tools.end(); ++it) {
        if (it->id == id) {
            if (it->handle != -1)
                posix::close_descriptor(it->handle);
            tools.erase(it);
            break;
        }
    }
    return status;
}

bool end_tool_and_descendants(std::intptr_t process_id) {
    const pid_t id = static_cast<pid_t>(process_id);
    const std::lock_guard<std::mutex> hold(registry);
    for (const HeldProcess& tool : tools) {
        if (tool.id == id && tool.handle != -1) {
            std::vector<HeldProcess> held(ending_room);
            held[0] = tool;
            posix::end_tools_and_descendants(held.data(), 1, held.size());
            return true;
        }
    }
    return false;
}

void end_process_tree() {
    int state = not_ended;
    if (!tree_end.compare_exchange_strong(state, ending)) {
        // Another thread ends the tree: this one may end the process only once that is done.
        // A thread that ends it itself (and comes here again from a handler) waits for nothing.
        while (!ending_here && tree_end.load() != ended)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return;
    }
    ending_here = true;
    if (prepared.load())
        end_every_process();
    tree_end.store(ended);
}

}  // namespace caserun
