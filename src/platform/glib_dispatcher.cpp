#include "glib_dispatcher.h"

#include <glib.h>

#include <map>

namespace qelvo::platform {

// Timer bookkeeping lives behind a shared pointer so that a timer source
// outliving the dispatcher finds it gone and does nothing.
struct GlibDispatcher::Timers {
    std::map<TimerId, guint> sources;
    TimerId nextId = 1;
    bool alive = true;
};

namespace {

struct PostedTask {
    std::function<void()> run;
};

gboolean runPosted(gpointer data) {
    static_cast<PostedTask*>(data)->run();
    return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<PostedTask*>(data); }

}  // namespace

GlibDispatcher::GlibDispatcher() : timers_(std::make_shared<Timers>()) {}

GlibDispatcher::~GlibDispatcher() {
    timers_->alive = false;
    for (auto& [id, source] : timers_->sources) g_source_remove(source);
    timers_->sources.clear();
}

void GlibDispatcher::post(std::function<void()> task) {
    // An idle source on the default context: thread-safe to attach, and runs
    // in attachment order among sources of equal priority.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runPosted, new PostedTask{std::move(task)}, freePosted);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

TimerId GlibDispatcher::startTimer(std::chrono::milliseconds delay, std::function<void()> task) {
    TimerId id = timers_->nextId++;
    std::weak_ptr<Timers> weak = timers_;
    auto* posted = new PostedTask{[weak, id, task = std::move(task)] {
        auto timers = weak.lock();
        if (!timers || !timers->alive) return;
        timers->sources.erase(id);
        task();
    }};
    auto ms = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
    timers_->sources[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, runPosted, posted, freePosted);
    return id;
}

void GlibDispatcher::cancel(TimerId id) {
    auto it = timers_->sources.find(id);
    if (it == timers_->sources.end()) return;
    g_source_remove(it->second);
    timers_->sources.erase(it);
}

}  // namespace qelvo::platform
