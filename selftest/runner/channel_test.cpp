// The result channel: first in, first out, across many senders, with blocking and deadline
// receives.

#include "runner/channel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace caserun {
namespace {

using Clock = std::chrono::steady_clock;

// With one thread sending and receiving, the queue alone decides the order: 0 to 4 must come back
// as 0 to 4.
TEST(Channel, KeepsSendOrder) {
    Channel<int> channel;
    for (int i = 0; i < 5; ++i)
        channel.send(i);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(channel.receive(), i);
}

// A deadline in the past turns the receive into a poll: an empty channel gives no value at once,
// yet a queued 7 is still handed over.
TEST(Channel, PastDeadlineTakesOnlyWhatIsThere) {
    Channel<int> channel;
    EXPECT_EQ(channel.receive_until(Clock::now() - std::chrono::seconds(1)), std::nullopt);
    channel.send(7);
    EXPECT_EQ(channel.receive_until(Clock::now() - std::chrono::seconds(1)), 7);
    EXPECT_EQ(channel.receive_until(Clock::now() + std::chrono::milliseconds(5)), std::nullopt);
}

TEST(Channel, ReceiveWaitsForSendersOnOtherThreads) {
    Channel<std::pair<int, int>> channel;
    constexpr int senders = 4;
    constexpr int per_sender = 50;
    std::vector<std::thread> threads;
    for (int sender = 0; sender < senders; ++sender) {
        threads.emplace_back([&channel, sender] {
            for (int i = 0; i < per_sender; ++i)
                channel.send({sender, i});
        });
    }
    // Each sender's values arrive in its own order; a far deadline still returns each value.
    std::vector<int> next(senders, 0);
    // Exactly 4 * 50 = 200 receives match the sends, so the loop ends without closing the channel.
    for (int received = 0; received < senders * per_sender; ++received) {
        const auto value = received % 2 == 0
                               ? std::optional(channel.receive())
                               : channel.receive_until(Clock::now() + std::chrono::hours(1));
        ASSERT_TRUE(value.has_value());
        // Senders may interleave freely, so each has its own counter, which is compared and then
        // advanced.
        EXPECT_EQ(value->second, next[value->first]++);
    }
    // The senders hold a reference to the channel, so they must end before it goes out of scope.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(next, std::vector<int>(senders, per_sender));
}

TEST(Channel, ClosedChannelDropsQueuedAndLaterValues) {
    Channel<int> channel;
    channel.send(1);
    channel.close();
    channel.send(2);
    // Neither the 1 queued before the close nor the 2 sent after it may appear.
    EXPECT_EQ(channel.receive_until(Clock::now()), std::nullopt);
}

}  // namespace
}  // namespace caserun
