#pragma once
// The UI session: renders the root view into the page and routes the page's
// events to the handlers of the current tree.
//
// Events are handled in arrival order; after each run of queued events the
// tree is rendered once and one patch batch goes out. Every field that got
// input in that run also gets its authoritative value back, with the last
// input sequence seen, even when the tree did not change: that is how a field
// that refused a keystroke shows the stored value again.

#include "platform/dispatcher.h"
#include "platform/lifetime_guard.h"
#include "ui/mounted_tree.h"
#include "ui/transport.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelvo::ui {

class Runtime {
public:
    using Render = std::function<NodePtr()>;

    Runtime(platform::Dispatcher& dispatcher, Transport& transport, Render render);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // A message from the page: an event, an array of events, "ready" (the
    // page (re)loaded: everything is sent again), "reveal" (a lazy element
    // neared the screen: send its contents) or "painted" (a batch reached the
    // screen). Unreadable messages are ignored.
    void receive(std::string_view message);

    // The state behind the views changed: render soon.
    void invalidate();

    // The views were replaced wholesale: drop the mounted tree and any queued
    // events (their handlers belong to the old views) and send the page
    // everything again.
    void resetPage();

    // Asks the element named by `ref` to run `method` in the page, after the
    // next patch batch is applied. Does nothing when no such element is shown.
    void call(const std::string& ref, std::string method, nlohmann::json args = nlohmann::json::array());

    // Called with the batch number once the page has painted a frame showing it.
    void onPainted(std::function<void(std::uint64_t)> callback) { painted_ = std::move(callback); }

    // Called instead of raising when rendering or diffing the tree fails (a
    // view that throws, a duplicate key): no batch goes out, and the page is
    // replaced whole by the next render that succeeds.
    void onRenderFailed(std::function<void(std::exception_ptr)> callback) {
        renderFailed_ = std::move(callback);
    }

    // Stamps every batch with when its steps ran in the program: `"trace":
    // [first event received, last event received, flush began, handlers done,
    // rendered, diffed, serialised]`, microseconds on the system clock (the
    // page's clock too). For the keystroke breakdown benchmark.
    void traceBatches(bool on) { trace_ = on; }

    const MountedTree& tree() const { return tree_; }
    // Number of the last batch sent; the next one carries the effects of the
    // events being handled now.
    std::uint64_t lastBatchNumber() const { return batchNumber_; }

private:
    struct PendingCall {
        std::string ref;
        std::string method;
        nlohmann::json args;
    };
    void schedule();
    void flush();
    void appendTrace(std::string& json);
    void handle(const Event& event, std::vector<ElementId>& inputTargets);

    platform::Dispatcher& dispatcher_;
    Transport& transport_;
    Render render_;
    MountedTree tree_;
    std::string session_;
    bool ready_ = false;
    bool reset_ = false;
    bool scheduled_ = false;
    bool dirty_ = true;
    std::uint64_t batchNumber_ = 0;
    std::vector<Event> queue_;
    std::vector<ElementId> reveals_;
    std::vector<PendingCall> calls_;
    std::unordered_map<ElementId, std::uint64_t> lastSeq_;
    bool trace_ = false;
    std::vector<std::int64_t> stamps_;  // the batch being built, when tracing
    std::int64_t firstReceived_ = 0;
    std::int64_t lastReceived_ = 0;
    std::function<void(std::uint64_t)> painted_;
    std::function<void(std::exception_ptr)> renderFailed_;
    platform::LifetimeGuard guard_;  // last: ends first
};

}  // namespace qelvo::ui
