#pragma once
// The program's dispatcher: tasks and timers run on the GLib main loop of the
// default main context, which is the GTK UI thread.

#include "dispatcher.h"

#include <memory>

namespace qelvo::platform {

class GlibDispatcher final : public Dispatcher {
public:
    GlibDispatcher();
    ~GlibDispatcher() override;
    GlibDispatcher(const GlibDispatcher&) = delete;
    GlibDispatcher& operator=(const GlibDispatcher&) = delete;

    void post(std::function<void()> task) override;
    TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TimerId id) override;

private:
    struct Timers;
    std::shared_ptr<Timers> timers_;
};

}  // namespace qelvo::platform
