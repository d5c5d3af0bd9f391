/*
 * Draws the window's title bar and keeps the one piece of state it needs, whether the window is
 * maximised. The constructor reads that state and then subscribes to resizes; refresh reads it
 * again and calls changed_ only when it flipped. Clicks and drag events go straight to the window,
 * so pressing maximise does not itself change the flag: the button swaps when a resize leads to
 * refresh and the bar is rendered again.
 */
#include "ui/kit/title_bar.h"

namespace qelvo::ui::kit {

namespace {

Element icon() { return el("svg").attr("viewBox", "0 0 10 10").attr("aria-hidden", "true"); }

Element line(const char* x1, const char* y1, const char* x2, const char* y2) {
    return el("line")
        .attr("x1", x1)
        .attr("y1", y1)
        .attr("x2", x2)
        .attr("y2", y2)
        .attr("stroke-width", "1.2")
        .attr("stroke-linecap", "round");
}

NodePtr minimizeIcon() { return icon().child(line("2", "5", "8", "5")); }

NodePtr maximizeIcon() {
    // Centred in the 10-unit view box: 2.2 + 5.6 / 2 = 5.
    return icon().child(el("rect")
                            .attr("x", "2.2")
                            .attr("y", "2.2")
                            .attr("width", "5.6")
                            .attr("height", "5.6")
                            .attr("rx", "0.8")
                            .attr("stroke-width", "1.1"));
}

NodePtr restoreIcon() {
    // A square from 3 to 7, with the top and right edges of a second one showing behind it.
    return icon()
        .child(el("rect")
                   .attr("x", "3")
                   .attr("y", "3")
                   .attr("width", "4")
                   .attr("height", "4")
                   .attr("stroke-width", "1.1"))
        .child(el("path").attr("d", "M5 1.5H8.5V5").attr("stroke-width", "1.1"));
}

NodePtr closeIcon() {
    return icon().child(line("2.4", "2.4", "7.6", "7.6")).child(line("7.6", "2.4", "2.4", "7.6"));
}

// The glyphs are hidden from assistive technology, so the label has to be given as aria-label as
// well as the hover title.
Element button(const char* label, NodePtr glyph, Handler onClick) {
    return el("button")
        .cls("titlebar-btn")
        .attr("type", "button")
        .attr("title", label)
        .attr("aria-label", label)
        .child(std::move(glyph))
        .onClick(std::move(onClick));
}

}  // namespace

TitleBar::TitleBar(platform::Window* window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    // Without a window there is no subscription, so refresh, which uses window_ unchecked, is
    // never reached.
    if (!window_) return;
    if (auto m = window_->isMaximized()) maximized_ = *m;
    // The callback captures this, which is why the bar cannot be copied. resized_ is the last
    // member and so is destroyed before the others.
    resized_ = window_->onResize([this] { refresh(); });
}

void TitleBar::refresh() {
    auto m = window_->isMaximized();
    // A failed query leaves the flag as it was.
    if (!m || *m == maximized_) return;
    // Stored before changed_ runs, so a render made from the callback already shows the right
    // button.
    maximized_ = *m;
    if (changed_) changed_();
}

NodePtr TitleBar::render() const {
    // Handlers capture the window pointer rather than this, so rendered nodes depend on the
    // window's lifetime and not on the bar's.
    platform::Window* w = window_;
    auto act = [w](void (platform::Window::*op)()) {
        return [w, op](const Event&) {
            if (w) (w->*op)();
        };
    };
    return el("div")
        .cls("titlebar")
        .attr("data-drag-region", "")
        .widget("titlebar", nlohmann::json::object())
        .on("window-drag", act(&platform::Window::startDrag))
        .on("window-toggle", act(&platform::Window::toggleMaximize))
        .child(el("div")
                   .cls("titlebar-brand")
                   .attr("data-drag-region", "")
                   .child(el("img").attr("src", "./icon-tile.png").attr("alt", "").attr("draggable", "false"))
                   .child(el("span").cls("titlebar-name").text("QELVO Tools"))
                   .child(el("span").cls("titlebar-sub").text("Tarnel·字幕协同工作台")))
        .child(el("div")
                   .cls("titlebar-buttons")
                   .child(button("最小化", minimizeIcon(), act(&platform::Window::minimize)))
                   .child(maximized_
                              ? button("还原", restoreIcon(), act(&platform::Window::toggleMaximize))
                              : button("最大化", maximizeIcon(), act(&platform::Window::toggleMaximize)))
                   .child(button("关闭", closeIcon(), act(&platform::Window::close)).cls("close")));
}

}  // namespace qelvo::ui::kit
