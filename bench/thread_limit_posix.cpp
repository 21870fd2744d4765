// The floor under the runner's cost per case: for each of `--count` empty cases, one thread
// (with the runner's 2 MiB case stack) is created, sends one message on a channel, and is
// joined after the message is received. `--threads N` keeps up to N such threads running at
// once, as the parallel run loop does; 1 is the serial loop.

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "bench/bench_report.h"

namespace {

struct Message {
    std::size_t number;
    std::string output;
};

struct Channel {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Message> queue;

    void send(Message message) {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            queue.push_back(std::move(message));
        }
        ready.notify_one();
    }
    Message receive() {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return !queue.empty(); });
        Message message = std::move(queue.front());
        queue.pop_front();
        return message;
    }
};

struct CaseStart {
    Channel* channel;
    std::size_t number;
};

void* case_main(void* argument) {
    const CaseStart* start = static_cast<CaseStart*>(argument);
    start->channel->send(Message{start->number, std::string()});
    delete start;
    return nullptr;
}

pthread_t start_case(Channel& channel, std::size_t number) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &case_main, new CaseStart{&channel, number}) != 0) {
        bench::die("pthread_create failed");
    }
    pthread_attr_destroy(&attributes);
    return thread;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const auto count = static_cast<std::size_t>(options.number("--count", 10000));
    const auto threads = static_cast<std::size_t>(options.number("--threads", 1));

    Channel channel;
    std::unordered_map<std::size_t, pthread_t> running;
    const bench::Clock::time_point start = bench::Clock::now();
    std::size_t next = 0;
    std::size_t received = 0;
    while (received < count) {
        while (running.size() < threads && next < count) {
            running.emplace(next, start_case(channel, next));
            ++next;
        }
        const Message message = channel.receive();
        pthread_join(running.at(message.number), nullptr);
        running.erase(message.number);
        ++received;
    }
    const double elapsed = bench::seconds_since(start);
    bench::ResultLine()
        .add("count", static_cast<double>(count))
        .add("threads", static_cast<double>(threads))
        .add("seconds", elapsed)
        .print();
    return 0;
}
