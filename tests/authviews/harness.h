#pragma once
// A view on screen for tests: the real session holder against a server on
// 127.0.0.1, the view rendered through the UI runtime into a recording
// page, and events fired at elements the way the page sends them.

#include "../auth/support.h"
#include "platform/services.h"
#include "shell/product_views.h"
#include "state/store.h"
#include "ui/kit/toasts.h"
#include "ui/runtime.h"
#include "ui/view.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelvo::authviews::testing {

using namespace ::qelvo::auth::testing;
using ui::MountedNode;
using ui::Node;

// The confirmation box answers as told; every question is kept.
struct ScriptedDialogs final : platform::Dialogs {
    platform::Dispatcher& dispatcher;
    std::deque<bool> answers;
    std::vector<std::string> asked;
    explicit ScriptedDialogs(platform::Dispatcher& d) : dispatcher(d) {}
    void open(platform::OpenDialog, std::function<void(std::vector<std::string>)> done) override {
        dispatcher.post([done = std::move(done)] { done({}); });
    }
    void message(std::string text, std::function<void()> done) override {
        asked.push_back(std::move(text));
        dispatcher.post(std::move(done));
    }
    void confirm(std::string text, std::function<void(bool)> done) override {
        asked.push_back(std::move(text));
        bool answer = !answers.empty() && answers.front();
        if (!answers.empty()) answers.pop_front();
        dispatcher.post([done = std::move(done), answer] { done(answer); });
    }
};

struct NoClipboard final : platform::Clipboard {
    void writeText(std::string, std::function<void(bool)> done) override { done(false); }
};
struct NoDownloads final : platform::Downloads {
    void save(std::string, std::string, std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
};
// Gives the paths a test put in `next`, once.
struct ScriptedDrops final : platform::DroppedFiles {
    std::vector<std::string> next;
    std::vector<std::string> take() override { return std::exchange(next, {}); }
};

struct CountingPage final : ui::Transport {
    int batches = 0;
    void send(std::string) override { ++batches; }
};

inline bool hasClass(const Node& n, std::string_view cls) {
    const std::string* c = n.attr("class");
    return c && (" " + *c + " ").find(" " + std::string(cls) + " ") != std::string::npos;
}

inline std::string textOf(const Node& n) {
    if (n.isText()) return n.text;
    std::string out;
    for (const auto& c : n.children) out += textOf(*c);
    return out;
}

inline bool attrIs(const Node& n, std::string_view name, std::string_view value) {
    const std::string* a = n.attr(name);
    return a && *a == value;
}

using Match = std::function<bool(const Node&)>;

inline Match byClass(std::string cls) {
    return [cls](const Node& n) { return hasClass(n, cls); };
}
inline Match byLabel(std::string label) {
    return [label](const Node& n) { return attrIs(n, "aria-label", label); };
}
// A button (or any element with a handler) whose text is exactly `text`.
inline Match byText(std::string tag, std::string text) {
    return [tag, text](const Node& n) { return n.tag == tag && textOf(n) == text; };
}

class ViewHarness {
    platform::VirtualTimeDispatcher& ui_;  // first: the members below use it

public:
    using Make = std::function<std::unique_ptr<ui::View>(ui::ViewContext&)>;

    ViewHarness(platform::VirtualTimeDispatcher& ui, const std::string& baseUrl)
        : ui_(ui), provider(ui, baseUrl), dialogs(ui) {}

    auth::AuthProvider& start() {
        auto& holder = provider.start();
        changes_ = holder.subscribe([this] {
            if (runtime_) runtime_->invalidate();
        });
        return holder;
    }

    auth::AuthProvider& auth() { return *provider.provider; }

    // Shows the product's view of navigation key `key`, as the frame does.
    void show(std::string_view key) {
        const shell::ViewSpec* spec = shell::findView(shell::productViews(), key);
        ASSERT_TRUE(spec && spec->make) << "no view " << key;
        show(spec->make, spec);
    }
    // Shows the view made by `make`; outside the table of views it may edit nothing.
    void show(const Make& make, const shell::ViewSpec* spec = nullptr) {
        runtime_ = std::make_unique<ui::Runtime>(
            ui_, page_, [this] { return view_ ? view_->render() : ui::el("div").build(); });
        ui::ViewContext cx{store, auth(), services, toasts, *runtime_, [this] { runtime_->invalidate(); }};
        cx_ = std::make_unique<ui::ViewContext>(spec ? shell::viewContext(cx, *spec) : cx);
        view_ = make(*cx_);
        runtime_->receive(R"({"type":"ready","session":"test"})");
        ui_.runPending();
    }

    // The shown tree's nodes that match, in document order.
    std::vector<const MountedNode*> all(const Match& match, const MountedNode* from = nullptr) const {
        std::vector<const MountedNode*> out;
        collect(from ? from : runtime_->tree().root(), match, out);
        return out;
    }
    const MountedNode* one(const Match& match, const MountedNode* from = nullptr) const {
        auto found = all(match, from);
        return found.empty() ? nullptr : found.front();
    }
    bool has(const Match& match) const { return one(match) != nullptr; }
    std::string text(const Match& match) const {
        auto* m = one(match);
        return m ? textOf(*m->node) : "<none>";
    }
    bool disabled(const MountedNode* m) const { return m && m->node->attr("disabled"); }

    void click(const MountedNode* m) { fire(m, {{"type", "click"}}); }
    void type(const MountedNode* m, const std::string& value) {
        fire(m, {{"type", "input"}, {"value", value}, {"seq", ++seq_}});
    }
    void press(const MountedNode* m, const std::string& key) { fire(m, {{"type", "keydown"}, {"key", key}}); }
    void change(const MountedNode* m, bool on) {
        fire(m, {{"type", "change"}, {"value", on ? "1" : "0"}, {"seq", ++seq_}});
    }
    void leave(const MountedNode* m) { fire(m, {{"type", "focusout"}}); }
    void fire(const MountedNode* m, nlohmann::json message) {
        ASSERT_NE(m, nullptr) << "no such element";
        message["id"] = m->id;
        runtime_->receive(message.dump());
        ui_.runPending();
    }
    // Renders again, as the frame does after a change of its own.
    void rerender() {
        runtime_->invalidate();
        ui_.runPending();
    }

    // Runs until `done` holds, with server answers coming back meanwhile.
    template <class Done>
    bool until(Done done) {
        return pumpUntil(ui_, done);
    }
    void settle() { pumpFor(ui_, std::chrono::milliseconds(150)); }

    std::vector<std::string> toastTitles() const {
        std::vector<std::string> out;
        for (const auto& t : toasts.toasts()) out.push_back(t.title + (t.body ? "|" + *t.body : ""));
        return out;
    }

    ProviderFixture provider;
    state::Store store;
    ScriptedDialogs dialogs;
    NoClipboard clipboard;
    NoDownloads downloads;
    ScriptedDrops drops;
    platform::Services services{ui_, nullptr, dialogs, clipboard, downloads, drops};
    ui::kit::ToastList toasts{ui_, [] {}};

private:
    static void collect(const MountedNode* m, const Match& match, std::vector<const MountedNode*>& out) {
        if (!m) return;
        if (m->node && match(*m->node)) out.push_back(m);
        for (const auto& c : m->children) collect(c.get(), match, out);
    }
    CountingPage page_;
    std::unique_ptr<ui::Runtime> runtime_;
    platform::Subscription changes_;
    std::unique_ptr<ui::ViewContext> cx_;
    std::unique_ptr<ui::View> view_;
    std::uint64_t seq_ = 0;
};

// A view shown with nobody signed in: the session holder grants no right.
struct SignedOutView {
    platform::VirtualTimeDispatcher ui;
    ViewHarness h{ui, nowhereUrl()};
    explicit SignedOutView(std::string_view key) {
        h.start();
        h.show(key);
    }
};

}  // namespace qelvo::authviews::testing
