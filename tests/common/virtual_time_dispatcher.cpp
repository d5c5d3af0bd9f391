/*
 * Keeps posted tasks in a queue under a lock, so other threads may post, while timers and the
 * clock have no lock and belong to the thread that drives the test.
 */
#include "virtual_time_dispatcher.h"

namespace qelvo::platform {

void VirtualTimeDispatcher::post(std::function<void()> task) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
}

TimerId VirtualTimeDispatcher::startTimer(std::chrono::milliseconds delay, std::function<void()> task) {
    if (delay.count() < 0) delay = std::chrono::milliseconds(0);
    TimerId id = nextId_++;
    timers_.emplace(std::make_pair(now_ + delay, id), std::move(task));
    return id;
}

void VirtualTimeDispatcher::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            timers_.erase(it);
            return;
        }
    }
}

int VirtualTimeDispatcher::runPending() {
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) return ran;
            task = std::move(posted_.front());
            posted_.pop_front();
        }
        // Runs with the lock released, since a task that posts again would otherwise deadlock on
        // the mutex.
        task();
        ++ran;
    }
}

void VirtualTimeDispatcher::advance(std::chrono::milliseconds by) {
    const auto target = now_ + by;
    runPending();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto node = timers_.extract(timers_.begin());
        // The clock stops at each due time: in advance(100), a timer due at 30 that starts one of
        // 50 sees it run at 80.
        now_ = node.key().first;
        node.mapped()();
        runPending();
    }
    now_ = target;
}

}  // namespace qelvo::platform
