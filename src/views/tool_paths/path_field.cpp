/*
 * Builds a text input beside a chooser button, both reporting through the same callback.
 * PathField::build sets up the two controls; pathRow then adds their common attributes and lays
 * them out.
 */
#include "path_field.h"

#include "ui/kit/field.h"

namespace qelvo::views {

using ui::el;
using ui::Event;

ui::Element pathRow(ui::Element input, ui::Element button) {
    return el("div")
        .cls("path-field")
        .child(input.attr("type", "text").attr("spellcheck", "false"))
        .child(button.attr("type", "button").cls("btn").cls("path-pick").text("选择…"));
}

ui::NodePtr PathField::build(Pickers& pickers) const {
    auto input = el("input").attr("aria-label", label).value(value).flag("disabled", disabled);
    if (!placeholder.empty()) input.attr("placeholder", placeholder);
    if (onChange) input.onInput([onChange = onChange](const Event& e) { onChange(e.value); });
    // The click handler copies the fields it needs, so the PathField may be a temporary; `pickers`
    // is held by reference and must outlive the node.
    auto button =
        el("button")
            .title(std::string(kind == PathKind::Directory ? "选择目录" : "选择文件") + "（桌面端）")
            .flag("disabled", disabled)
            .onClick([&pickers, kind = kind, label = label, value = value, onChange = onChange,
                      disabled = disabled](const Event&) {
                // Without this test an empty onChange would throw std::bad_function_call once a
                // path was chosen.
                if (disabled || !onChange) return;
                pickers.pick(kind, label, value, onChange);
            });
    auto block = ui::kit::field(label, pathRow(std::move(input), std::move(button)), hint).cls("path-block");
    if (!style.empty()) block.style(style);
    return block;
}

}  // namespace qelvo::views
