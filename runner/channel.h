#pragma once
// A first-in, first-out channel with many senders and one receiver. Receiving blocks on a
// condition variable, without a limit or until a deadline; there is no polling. A waiting
// receiver can be woken from any thread (the run's stop) without a value.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace caserun {

/// The channel between case threads and the run loop; `T` is what one case hands back.
template <class T>
class Channel {
  public:
    /// Queues `value` for the receiver; dropped when the receiver has closed the channel.
    void send(T value) {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            if (closed_)
                return;
            queue_.push_back(std::move(value));
        }
        ready_.notify_one();
    }

    /// The next value, waiting as long as it takes.
    T receive() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        return pop_front();
    }

    /// The next value if one is queued, without waiting.
    std::optional<T> try_receive() {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (queue_.empty())
            return std::nullopt;
        return pop_front();
    }

    /// The next value, or nothing once `deadline` has passed without one or the channel is
    /// interrupted (a deadline in the past only takes a value that is already there).
    std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_.wait_until(lock, deadline,
                               [this] { return !queue_.empty() || interrupted_; }) ||
            queue_.empty()) {
            return std::nullopt;
        }
        return pop_front();
    }

    /// The next value, waiting until one comes or the channel is interrupted: then nothing
    /// (unless a value is already queued).
    std::optional<T> receive_unless_interrupted() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || interrupted_; });
        if (queue_.empty())
            return std::nullopt;
        return pop_front();
    }

    /// Makes every wait of the receiver, now and later, end without waiting for a value;
    /// `receive_until` then returns nothing unless a value is queued.
    void interrupt() {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            interrupted_ = true;
        }
        ready_.notify_all();
    }

    /// The receiver stops listening: queued and later values are dropped.
    void close() {
        const std::lock_guard<std::mutex> guard(mutex_);
        closed_ = true;
        queue_.clear();
    }

  private:
    T pop_front() {
        T value = std::move(queue_.front());
        queue_.pop_front();
        return value;
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> queue_;
    bool closed_ = false;
    bool interrupted_ = false;
};

}  // namespace caserun
