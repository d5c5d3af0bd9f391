#pragma once
// A dispatcher driven by hand for tests and benchmarks: nothing runs until the test calls
// runPending() or advance(). Time is virtual and starts at zero, so timer
// behaviour (a toast expiring after 3800 ms) is checked without waiting.

#include "platform/dispatcher.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace qelvo::platform {

class VirtualTimeDispatcher final : public Dispatcher {
public:
    void post(std::function<void()> task) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TimerId id) override;

    // Runs posted tasks, including those they post in turn, until none is left.
    // Returns how many ran.
    int runPending();
    // Moves virtual time forward by `by`, running, in time order, every timer
    // that falls due on the way (and the posted tasks before and after each).
    // Timers started by those tasks also run if they fall due within the step.
    void advance(std::chrono::milliseconds by);

    std::chrono::milliseconds now() const { return now_; }
    bool hasPendingTimers() const { return !timers_.empty(); }

private:
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;
    std::chrono::milliseconds now_{0};
    TimerId nextId_ = 1;
    // Ordered by due time, then by start order, so equal deadlines keep their order.
    std::map<std::pair<std::chrono::milliseconds, TimerId>, std::function<void()>> timers_;
};

}  // namespace qelvo::platform
