/*
 * Runs GlibDispatcher on the default GLib main context with real threads and short real timers.
 * Tasks and timers append to a log or set a flag, and the test spins the context until the flag is
 * set, then compares the log. Callbacks run inside that spinning, on the test's own thread, so the
 * log needs no lock.
 */
#include "platform/glib_dispatcher.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;
using qelvo::platform::GlibDispatcher;

namespace {

// Spins the default main context until `done` or a generous deadline.
void spinUntil(const bool& done) {
    gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (!done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

TEST(GlibDispatcher, PostFromWorkerRunsOnMainLoopInOrder) {
    GlibDispatcher d;
    std::string log;
    bool done = false;
    auto mainThread = std::this_thread::get_id();
    std::thread worker([&] {
        for (char c : std::string("abcde"))
            d.post([&, c] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                log += c;
            });
        d.post([&] { done = true; });
    });
    // All six posts are queued before the loop first turns, so the log shows queue order and not
    // thread timing.
    worker.join();
    spinUntil(done);
    EXPECT_EQ(log, "abcde");
}

TEST(GlibDispatcher, TimersFireAfterDelayAndCancelStopsThem) {
    GlibDispatcher d;
    std::string log;
    bool done = false;
    // Due between the other two, so a failed cancel would give "axb".
    auto cancelled = d.startTimer(5ms, [&] { log += "x"; });
    d.startTimer(20ms, [&] {
        log += "b";
        done = true;
    });
    d.startTimer(1ms, [&] { log += "a"; });
    d.cancel(cancelled);
    d.cancel(999);
    spinUntil(done);
    EXPECT_EQ(log, "ab");
}

TEST(GlibDispatcher, PendingTimersDoNotOutliveTheDispatcher) {
    bool fired = false;
    {
        GlibDispatcher d;
        d.startTimer(1ms, [&] { fired = true; });
    }
    // Microseconds: 5 ms, well past the 1 ms timer's due time. The loop below then drains what is
    // ready without blocking.
    g_usleep(5000);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(fired);
}
