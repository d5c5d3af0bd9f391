#pragma once
// How the core reaches the UI thread: posted tasks and one-shot timers.
// Work finished on a worker thread posts its result here; the UI thread
// applies it. The GLib main loop implements it in the program, a virtual
// clock in tests.

#include <chrono>
#include <cstdint>
#include <functional>

namespace qelvo::platform {

using TimerId = std::uint64_t;

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    // Runs `task` on the UI thread soon, in posting order. Any thread may call it.
    virtual void post(std::function<void()> task) = 0;
    // Runs `task` once on the UI thread after `delay`. UI thread only.
    virtual TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Stops a timer that has not fired yet; unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
};

}  // namespace qelvo::platform
