/*
 * Keeps the short list of visible toasts and the timer that ends each one. showToast starts the
 * timer, draws the toast's node once and stores both; a toast then leaves through its timer, its
 * action button or being pushed out by newer ones. Timers and buttons refer to toasts by id, since
 * positions in shown_ shift as entries go. After each change changed_ asks the owner to render
 * again.
 */
#include "ui/kit/toasts.h"

#include <algorithm>

namespace qelvo::ui::kit {

namespace {

std::string_view iconOf(ToastKind kind) {
    switch (kind) {
        case ToastKind::Ok:
            return "✓";
        case ToastKind::Err:
            return "!";
        case ToastKind::Info:
            return "i";
    }
    // Reached only by a value outside the enumerators, which is then shown as Info.
    return "i";
}

}  // namespace

NodePtr ToastList::renderToast(const Toast& t) {
    Element text = el("div").cls("toast-text");
    text.child(el("div").cls("toast-caption").text("QELVO"));
    text.child(el("div").cls("toast-title").text(t.title));
    if (t.body) text.child(el("div").cls("toast-body").text(*t.body));
    Element toast =
        el("div")
            .key(std::to_string(t.id))
            .cls("toast")
            .cls(toString(t.kind))
            .cls("has-action", t.action.has_value())
            .child(el("div").cls("toast-icon").attr("aria-hidden", "true").text(std::string(iconOf(t.kind))))
            .child(text);
    // The handler takes the id and not a reference to t, which is a local of showToast and is
    // moved away after this call.
    if (t.action)
        toast.child(el("button")
                        .attr("type", "button")
                        .cls("toast-action")
                        .text(t.action->label)
                        .onClick([this, id = t.id](const Event&) { act(id); }));
    return toast;
}

std::string_view toString(ToastKind kind) {
    switch (kind) {
        case ToastKind::Ok:
            return "ok";
        case ToastKind::Err:
            return "err";
        case ToastKind::Info:
            return "info";
    }
    return "info";
}

ToastList::ToastList(platform::Dispatcher& dispatcher, std::function<void()> changed)
    : dispatcher_(dispatcher), changed_(std::move(changed)) {}

ToastList::~ToastList() {
    // Pending timers hold this, so they must not outlive the list.
    for (const auto& s : shown_) dispatcher_.cancel(s.timer);
}

void ToastList::showToast(std::string title, ToastKind kind, std::optional<std::string> body,
                          std::optional<ToastAction> action) {
    Toast toast{nextId_++, kind, std::move(title), std::move(body), std::move(action)};
    std::uint64_t id = toast.id;
    platform::TimerId timer =
        dispatcher_.startTimer(toast.action ? actionLifetime : lifetime, [this, id] { remove(id); });
    // The timer and the node both read from toast, so they are made before it is moved into
    // shown_.
    NodePtr node = renderToast(toast);
    shown_.push_back({std::move(toast), timer, std::move(node)});
    // With three toasts showing, a fourth drops the first; its timer is cancelled along with it.
    while (shown_.size() > maxShown) {
        dispatcher_.cancel(shown_.front().timer);
        shown_.erase(shown_.begin());
    }
    if (changed_) changed_();
}

// Does not cancel the timer: either that timer is what called, or act has cancelled it already. An
// unknown id changes nothing and triggers no redraw.
void ToastList::remove(std::uint64_t id) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Shown& s) { return s.toast.id == id; });
    if (it == shown_.end()) return;
    shown_.erase(it);
    if (changed_) changed_();
}

// The toast goes first: the action may raise a toast of its own.
void ToastList::act(std::uint64_t id) {
    auto it = std::find_if(shown_.begin(), shown_.end(), [id](const Shown& s) { return s.toast.id == id; });
    // A click may arrive after the toast has gone; its action is then not run.
    if (it == shown_.end()) return;
    // Moved out first because remove destroys the toast that owns the action, and leaves the
    // iterator invalid.
    std::function<void()> run = std::move(it->toast.action->run);
    dispatcher_.cancel(it->timer);
    remove(id);
    if (run) run();
}

std::vector<Toast> ToastList::toasts() const {
    std::vector<Toast> out;
    for (const auto& s : shown_) out.push_back(s.toast);
    return out;
}

NodePtr ToastList::render() const {
    Element layer = el("div").cls("toast-layer").attr("role", "status").attr("aria-live", "polite");
    // Reuses the node made in showToast, so redrawing the layer does not rebuild toasts already on
    // show.
    for (const auto& s : shown_) layer.child(s.node);
    return layer;
}

}  // namespace qelvo::ui::kit
