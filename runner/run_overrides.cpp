/*
 * Keeps the overrides in process-wide atomics, written by a setter and read by its getter, so a
 * value holds until it is set again. The slow threshold always has a value, while the duration and
 * the thread number may be absent and then read as empty optionals.
 */
#include "runner/run_overrides.h"

#include <atomic>

namespace caserun::overrides {
namespace {

// Atomics: the overrides are read from case threads while a test program may have set them on
// the main thread; a negative count stands for "not set".
std::atomic<std::int64_t> slow_threshold_ns{
    std::chrono::nanoseconds(std::chrono::seconds(60)).count()};
std::atomic<std::int64_t> fixed_duration_ns{-1};
std::atomic<bool> refuse_threads{false};
std::atomic<bool> interrupts_held{false};
std::atomic<bool> thread_id_set{false};
std::atomic<std::uint64_t> thread_id{0};

}  // namespace

void set_slow_case_threshold(std::chrono::nanoseconds threshold) {
    slow_threshold_ns.store(threshold.count());
}

std::chrono::nanoseconds slow_case_threshold() {
    return std::chrono::nanoseconds(slow_threshold_ns.load());
}

void set_fixed_duration(std::optional<std::chrono::nanoseconds> duration) {
    // Zero counts as set: 0 ns reads back as 0 ns, while a duration of -5 ns reads back as not
    // set.
    fixed_duration_ns.store(duration ? duration->count() : -1);
}

std::optional<std::chrono::nanoseconds> fixed_duration() {
    const std::int64_t value = fixed_duration_ns.load();
    if (value < 0)
        return std::nullopt;
    return std::chrono::nanoseconds(value);
}

void set_refuse_case_threads(bool refuse) {
    refuse_threads.store(refuse);
}
bool refuse_case_threads() {
    return refuse_threads.load();
}

void set_hold_interrupts(bool hold) {
    interrupts_held.store(hold);
}
bool hold_interrupts() {
    return interrupts_held.load();
}

void set_reported_thread_id(std::optional<std::uint64_t> id) {
    // The number is stored before the flag: going from unset to 7, a reader sees either nothing or
    // 7.
    thread_id.store(id.value_or(0));
    thread_id_set.store(id.has_value());
}

std::optional<std::uint64_t> reported_thread_id() {
    if (!thread_id_set.load())
        return std::nullopt;
    return thread_id.load();
}

}  // namespace caserun::overrides
