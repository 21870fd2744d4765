/*
 * Keeps one process-wide list of callbacks and a flag that says whether a stop was requested.
 * Registering, forgetting and requesting share one mutex, so a callback is either in the list when
 * the stop arrives or sees the flag and runs at once. Callbacks run while that mutex is held, so
 * they must not register or destroy a watch.
 */
#include "base/run_stop.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace caserun {

namespace {

struct StopRegistry {
    std::mutex lock;
    std::map<std::uint64_t, std::function<void()>> watches;
    // Ids start at 1 because 0 marks a watch that holds no registration.
    std::uint64_t next_id = 1;
    std::atomic<bool> requested{false};
};

// Never destroyed: tools may still be waited for while static objects are torn down.
StopRegistry& registry() {
    static StopRegistry* const instance = new StopRegistry;
    return *instance;
}

void forget(std::uint64_t id) {
    if (id == 0)
        return;
    StopRegistry& stops = registry();
    // Taking the lock waits for a stop in progress, which calls the watches under it.
    const std::lock_guard<std::mutex> guard(stops.lock);
    stops.watches.erase(id);
}

}  // namespace

// The source is left with id 0, so its destructor does not erase the registration that has moved.
RunStopWatch::RunStopWatch(RunStopWatch&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

RunStopWatch& RunStopWatch::operator=(RunStopWatch&& other) noexcept {
    if (this != &other) {
        forget(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

RunStopWatch::~RunStopWatch() {
    forget(id_);
}

RunStopWatch watch_run_stop(std::function<void()> on_stop) {
    StopRegistry& stops = registry();
    const std::lock_guard<std::mutex> guard(stops.lock);
    if (stops.requested.load()) {
        on_stop();
        return RunStopWatch();
    }
    const std::uint64_t id = stops.next_id++;
    stops.watches.emplace(id, std::move(on_stop));
    return RunStopWatch(id);
}

void request_run_stop() {
    StopRegistry& stops = registry();
    const std::lock_guard<std::mutex> guard(stops.lock);
    // The exchange returns the former value, so a second request leaves before calling anything.
    if (stops.requested.exchange(true))
        return;
    for (auto& [id, on_stop] : stops.watches)
        on_stop();
}

// The flag is atomic so that it can be read without the mutex, even from inside a callback.
bool run_stop_requested() {
    return registry().requested.load();
}

void reset_run_stop_for_tests() {
    StopRegistry& stops = registry();
    const std::lock_guard<std::mutex> guard(stops.lock);
    // Just the flag is cleared; registered watches stay in the map.
    stops.requested.store(false);
}

}  // namespace caserun
