/*
 * Draws the trigger of a drop-down and passes the page widget, as JSON, the options its menu
 * offers. A pick comes back as a "choose" event, which is checked against those same options
 * before onChange runs. Nothing here stores the pick, so the trigger's text changes only when a
 * later build gets a new value.
 */
#include "ui/kit/glass_select.h"

#include <algorithm>

namespace qelvo::ui::kit {

NodePtr GlassSelect::build() const {
    // A value matching no option shows the placeholder; among options with equal values the first
    // one's label is shown.
    auto current =
        std::find_if(options.begin(), options.end(), [&](const SelectOption& o) { return o.value == value; });
    bool chosen = current != options.end();

    nlohmann::json data = {
        {"value", value}, {"disabled", disabled}, {"cls", className}, {"options", nlohmann::json::array()}};
    for (const auto& o : options) data["options"].push_back({{"value", o.value}, {"label", o.label}});

    Element root = el("div").cls("gselect").cls("disabled", disabled).cls(className).widget("gselect", data);
    if (!title.empty()) root.title(title);
    // The page reports the pressed option; only a value on offer, in an
    // enabled control, reaches the caller.
    root.on("choose", [options = options, disabled = disabled, onChange = onChange](const Event& e) {
        // These are copies captured at build time, so the handler does not depend on the
        // GlassSelect still existing.
        if (disabled || !onChange || !e.detail.is_object()) return;
        auto v = e.detail.find("value");
        // get_ref throws on any other JSON type, so the string check must come before it.
        if (v == e.detail.end() || !v->is_string()) return;
        const auto& picked = v->get_ref<const std::string&>();
        if (std::any_of(options.begin(), options.end(),
                        [&](const SelectOption& o) { return o.value == picked; }))
            onChange(picked);
    });
    return root
        .child(el("button")
                   .cls("gselect-trigger")
                   .attr("type", "button")
                   .attr("aria-haspopup", "listbox")
                   .attr("aria-expanded", "false")
                   .flag("disabled", disabled)
                   .child(el("span")
                              .cls("gselect-value")
                              .cls("placeholder", !chosen)
                              .text(chosen ? current->label : placeholder))
                   .child(el("span").cls("gselect-caret").attr("aria-hidden", "true").text("▾")))
        .build();
}

}  // namespace qelvo::ui::kit
