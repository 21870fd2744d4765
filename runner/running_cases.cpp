#include "runner/running_cases.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "base/run_stop.h"

namespace caserun {
namespace {

struct RunningCases {
    std::mutex lock;
    std::condition_variable idle;
    std::size_t count = 0;
};

// Never destroyed: a case thread may still leave while the process ends.
RunningCases& running_cases() {
    static RunningCases* const instance = new RunningCases;
    return *instance;
}

}  // namespace

// The stop flag is read under the lock that the waiter takes after setting it, so a body is
// either refused or counted before the waiter looks.
bool enter_running_case() {
    RunningCases& cases = running_cases();
    const std::lock_guard<std::mutex> guard(cases.lock);
    if (run_stop_requested())
        return false;
    ++cases.count;
    return true;
}

void leave_running_case() {
    RunningCases& cases = running_cases();
    {
        const std::lock_guard<std::mutex> guard(cases.lock);
        --cases.count;
    }
    cases.idle.notify_all();
}

void wait_for_running_cases() {
    RunningCases& cases = running_cases();
    std::unique_lock<std::mutex> lock(cases.lock);
    cases.idle.wait(lock, [&cases] { return cases.count == 0; });
}

}  // namespace caserun
