/*
 * Pins down the fake clock and queue that other tests rely on. Posted tasks wait for runPending(),
 * and timers wait for advance(), which moves the virtual time without sleeping. Callbacks record
 * their name or d.now(), so the tests can check both the order and the virtual moment at which
 * each one ran.
 */
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using qelvo::platform::VirtualTimeDispatcher;

TEST(VirtualTimeDispatcher, PostedTasksRunInOrderOnlyWhenPumped) {
    VirtualTimeDispatcher d;
    std::string log;
    d.post([&] { log += "a"; });
    d.post([&] {
        log += "b";
        d.post([&] { log += "c"; });
    });
    EXPECT_EQ(log, "");
    // The count is 3, not 2: a task posted by a running task is run in the same pump.
    EXPECT_EQ(d.runPending(), 3);
    EXPECT_EQ(log, "abc");
}

TEST(VirtualTimeDispatcher, TimersFireInDueOrderAtTheirVirtualTime) {
    VirtualTimeDispatcher d;
    std::vector<std::pair<std::string, long>> fired;
    // Reads the clock when the timer fires, not when it is started.
    auto note = [&](std::string name) { return [&, name] { fired.emplace_back(name, d.now().count()); }; };
    d.startTimer(3800ms, note("toast"));
    d.startTimer(1500ms, note("download"));
    d.startTimer(1500ms, note("download2"));
    d.advance(1499ms);
    EXPECT_TRUE(fired.empty());
    d.advance(1ms);
    // Goes from 1500 to 4500 in one step, yet "toast" must see 3800, its own due time. The two
    // timers due at 1500 fire in the order they were started.
    d.advance(3000ms);
    using P = std::pair<std::string, long>;
    EXPECT_EQ(fired, (std::vector<P>{{"download", 1500}, {"download2", 1500}, {"toast", 3800}}));
    EXPECT_EQ(d.now(), 4500ms);
    EXPECT_FALSE(d.hasPendingTimers());
}

TEST(VirtualTimeDispatcher, CancelStopsTimerAndIgnoresUnknownOrFired) {
    VirtualTimeDispatcher d;
    int fired = 0;
    auto a = d.startTimer(10ms, [&] { ++fired; });
    auto b = d.startTimer(20ms, [&] { ++fired; });
    d.cancel(b);
    d.advance(30ms);
    EXPECT_EQ(fired, 1);
    // By now a has fired, so its id is as unknown as 12345, and cancelling either does nothing.
    d.cancel(a);
    d.cancel(12345);
    EXPECT_FALSE(d.hasPendingTimers());
}

TEST(VirtualTimeDispatcher, TimersStartedByTimersRunWithinTheSameStep) {
    VirtualTimeDispatcher d;
    std::vector<long> at;
    d.startTimer(10ms, [&] {
        at.push_back(d.now().count());
        d.startTimer(10ms, [&] { at.push_back(d.now().count()); });
        d.startTimer(100ms, [&] { at.push_back(d.now().count()); });
    });
    // The nested 10 ms timer counts from its parent's due time, 10 + 10 = 20, and still falls
    // within this step. The other is due at 110 and stays pending.
    d.advance(50ms);
    EXPECT_EQ(at, (std::vector<long>{10, 20}));
    EXPECT_TRUE(d.hasPendingTimers());
}

TEST(VirtualTimeDispatcher, PostFromOtherThreadsIsSafe) {
    VirtualTimeDispatcher d;
    int count = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) d.post([&] { ++count; });
        });
    // Joining first means all 4 × 1000 posts are in before the pump. The increments then run on
    // this thread alone, so count can be a plain int; a lost post would show as a lower total.
    for (auto& w : workers) w.join();
    d.runPending();
    EXPECT_EQ(count, 4000);
}
