/*
 * Connects a page to the render function: messages from the page are queued, and one posted flush
 * handles them together. A flush runs event handlers against the last rendered tree, reveals
 * requested contents, renders if something is dirty, diffs, and sends the result as one numbered
 * batch. Nothing is sent until the page has reported ready, which also resets all state tied to
 * its earlier contents.
 */
#include "ui/runtime.h"

#include <algorithm>
#include <chrono>

namespace qelvo::ui {

namespace {

std::int64_t nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Runtime::Runtime(platform::Dispatcher& dispatcher, Transport& transport, Render render)
    : dispatcher_(dispatcher), transport_(transport), render_(std::move(render)) {}

Runtime::~Runtime() = default;

void Runtime::receive(std::string_view message) {
    // With exceptions turned off, malformed text gives a discarded value, and the message is
    // dropped.
    auto json = nlohmann::json::parse(message, nullptr, false);
    if (json.is_discarded()) return;
    if (!json.is_array()) json = nlohmann::json::array({json});
    for (const auto& m : json) {
        if (!m.is_object()) continue;
        auto type = m.value("type", std::string());
        if (type == "ready") {
            session_ = m.value("session", std::string());
            ready_ = true;
            batchNumber_ = 0;
            resetPage();
        } else if (type == "reveal") {
            if (m.contains("id") && m["id"].is_number_unsigned()) {
                reveals_.push_back(m["id"].get<ElementId>());
                schedule();
            }
        } else if (type == "painted") {
            if (painted_ && m.contains("batch") && m["batch"].is_number_unsigned())
                painted_(m["batch"].get<std::uint64_t>());
        } else if (auto event = parseEvent(m)) {
            if (trace_) {
                lastReceived_ = nowMicros();
                // Set only when the queue is empty, so it keeps the arrival time of the oldest
                // waiting event.
                if (queue_.empty()) firstReceived_ = lastReceived_;
            }
            queue_.push_back(std::move(*event));
            schedule();
        }
    }
}

// Queued events, reveals and sequence numbers refer to ids of the old tree, so they go with it.
// Calls stay queued because they name their element by ref.
void Runtime::resetPage() {
    reset_ = true;
    dirty_ = true;
    tree_.clear();
    queue_.clear();
    reveals_.clear();
    lastSeq_.clear();
    schedule();
}

void Runtime::invalidate() {
    dirty_ = true;
    schedule();
}

void Runtime::call(const std::string& ref, std::string method, nlohmann::json args) {
    calls_.push_back({ref, std::move(method), std::move(args)});
    schedule();
}

void Runtime::schedule() {
    // However many events and invalidations arrive before the flush runs, they share one posted
    // task.
    if (scheduled_) return;
    scheduled_ = true;
    dispatcher_.post(guard_.guarded([this] { flush(); }));
}

void Runtime::handle(const Event& event, std::vector<ElementId>& inputTargets) {
    const MountedNode* target = tree_.find(event.target);
    // The element is gone: the event was meant for something no longer shown.
    if (!target) return;
    if (event.type == "input" || event.type == "change") {
        auto& seq = lastSeq_[event.target];
        seq = std::max(seq, event.seq);
        // Recorded even without a handler. If the page shows "abcd" but the render keeps the value
        // "abc", the diff sees no change, and only this entry gets "abc" sent back.
        inputTargets.push_back(event.target);
    }
    const Handler* handler = target->node->handler(event.type);
    if (!handler) return;
    // The tree is not touched until the next render, so the handler stays valid.
    (*handler)(event);
    dirty_ = true;
}

// Needs a finished JSON object, whose last character is the closing brace. A flush yields seven
// stamps: first and last receipt, start, handlers done, render done, diff done, JSON done.
void Runtime::appendTrace(std::string& json) {
    stamps_.push_back(nowMicros());
    json.pop_back();  // the batch object's closing brace
    json += ",\"trace\":[";
    for (std::size_t i = 0; i < stamps_.size(); ++i) json += (i ? "," : "") + std::to_string(stamps_[i]);
    json += "]}";
}

void Runtime::flush() {
    // Cleared first, so a handler or render that calls schedule() gets another flush instead of
    // being lost.
    scheduled_ = false;
    if (!ready_) return;
    auto stamp = [this] {
        if (trace_) stamps_.push_back(nowMicros());
    };
    if (trace_) stamps_ = {firstReceived_, lastReceived_};
    stamp();
    std::vector<ElementId> inputTargets;
    // Taken out before the handlers run, so events that arrive meanwhile wait for the next flush.
    auto events = std::move(queue_);
    queue_.clear();
    for (const auto& e : events) handle(e, inputTargets);
    stamp();

    PatchBatch batch;
    batch.reset = reset_;
    // Contents go out as the last render had them; the diff below follows.
    for (ElementId id : reveals_) tree_.reveal(id, batch.ops);
    reveals_.clear();
    std::vector<ElementId> changed;
    if (dirty_) {
        dirty_ = false;
        try {
            NodePtr next = render_();
            stamp();
            tree_.update(std::move(next), batch.ops, changed);
        } catch (...) {
            // Nothing of a failed render reaches the page; the next render
            // that succeeds replaces the page's contents whole.
            reset_ = true;
            dirty_ = true;
            calls_.clear();
            if (!renderFailed_) throw;
            renderFailed_(std::current_exception());
            return;
        }
    } else {
        stamp();  // nothing to render: the render step took no time
    }
    stamp();
    changed.insert(changed.end(), inputTargets.begin(), inputTargets.end());
    // An element can be both changed by the diff and the target of several inputs; sorting lets
    // unique drop the repeats, leaving one value per element.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (ElementId id : changed) {
        const MountedNode* m = tree_.find(id);
        // The render may have removed the element, or it has no controlled value.
        if (!m || !m->node->value) continue;
        auto seq = lastSeq_.find(id);
        batch.values.push_back({id, *m->node->value, seq == lastSeq_.end() ? 0 : seq->second});
    }
    // Refs are resolved after the diff, so a call can reach an element this render created.
    // Revealing may add operations to the batch; a call whose ref is not found is dropped.
    for (auto& c : calls_)
        if (ElementId id = tree_.revealRef(c.ref, batch.ops))
            batch.calls.push_back({id, std::move(c.method), std::move(c.args)});
    calls_.clear();
    std::erase_if(lastSeq_, [&](const auto& entry) { return !tree_.find(entry.first); });
    reset_ = false;
    // Returning before the increment means empty batches use no number: those sent count 1, 2, 3
    // from the last ready.
    if (batch.empty()) return;
    batch.number = ++batchNumber_;
    std::string json = toJson(batch, session_);
    if (trace_) appendTrace(json);
    transport_.send(std::move(json));
}

}  // namespace qelvo::ui
