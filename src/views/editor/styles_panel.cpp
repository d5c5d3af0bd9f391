/*
 * Builds the rows in which the named styles of an ASS document are edited. stylesPanel reads the
 * styles from the document it is given and makes one row per style; changes travel the other way,
 * through EditorDocument::updateStyle with the row's index. The rows keep no state of their own,
 * so they show what the styles held when the tree was built.
 */
#include "styles_panel.h"

#include "editor_rules.h"
#include "lib/subtitle/ass_colour.h"
#include "panel.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"

#include <algorithm>
#include <cmath>

namespace qelvo::views::editor {

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::field;

// The index is both the row's key and the target of its edits, so a handler is right only while
// the styles keep their positions.
NodePtr styleRow(const state::SubStyle& style, std::size_t index, EditorDocument& document, bool editable) {
    // Turns a setter for one field into an event handler. The handler outlives this call, so it
    // owns change and copies index, while document is held by reference and must live as long as
    // the row. The inner lambda borrows change and e, so updateStyle has to run it before
    // returning.
    auto edit = [&document, index](std::function<void(state::SubStyle&, const std::string&)> change) {
        return [&document, index, change = std::move(change)](const Event& e) {
            document.updateStyle(index, [&](state::SubStyle& s) { change(s, e.value); });
        };
    };
    auto input = [&](const char* label, const char* type, std::string value, int width) {
        return el("input")
            .attr("type", type)
            .attr("aria-label", label)
            .style("width: " + std::to_string(width) + "px")
            .flag("disabled", !editable)
            .value(std::move(value));
    };
    auto check = [&](const char* label, bool on) {
        return el("input")
            .attr("type", "checkbox")
            .attr("aria-label", label)
            .flag("disabled", !editable)
            .checked(on);
    };

    ui::kit::GlassSelect alignment;
    alignment.value = std::to_string(style.alignment);
    // The option values are plain digits, which is what lets onChange hand v straight to
    // std::stoi.
    for (int a = 1; a <= 9; ++a) alignment.options.push_back({std::to_string(a), std::to_string(a)});
    alignment.disabled = !editable;
    alignment.onChange = [&document, index](const std::string& v) {
        document.updateStyle(index, [&](state::SubStyle& s) { s.alignment = std::stoi(v); });
    };

    // The font size is clamped before it is rounded: 24.5 is stored as 25, and 5000000000 as
    // 1000000000.
    return el("div")
        .key(std::to_string(index))
        .cls("style-row")
        .child(field("名称", input("名称", "text", style.name, 120).onInput(edit([](auto& s, const auto& v) {
            s.name = v;
        }))))
        .child(
            field("字体", input("字体", "text", style.fontname, 140).onInput(edit([](auto& s, const auto& v) {
                s.fontname = v;
            }))))
        .child(field("字号", input("字号", "number", std::to_string(style.fontsize), 70)
                                 .onInput(edit([](auto& s, const auto& v) {
                                     // Held within int so that an absurd number cannot overflow.
                                     s.fontsize = static_cast<int>(
                                         std::lround(std::clamp(numberFieldValue(v), -1e9, 1e9)));
                                 }))))
        .child(field("颜色", input("颜色", "color", subtitle::fromAssColour(style.primaryColour), 56)
                                 .onInput(edit([](auto& s, const auto& v) {
                                     // The shown value came through fromAssColour, so an edit goes
                                     // back through toAssColour; storing v itself would leave the
                                     // field's notation in the record.
                                     s.primaryColour = subtitle::toAssColour(v);
                                 }))))
        .child(field("粗体", check("粗体", style.bold).onChange(edit([](auto& s, const auto& v) {
            // A checkbox reports its state as text: "1" is on, and anything else is stored as off.
            s.bold = v == "1";
        }))))
        .child(field("斜体", check("斜体", style.italic).onChange(edit([](auto& s, const auto& v) {
            s.italic = v == "1";
        }))))
        .child(field("对齐(1-9)", alignment.build()))
        .build();
}

}  // namespace

NodePtr stylesPanel(const state::SubtitleDoc& doc, EditorDocument& document) {
    const bool editable = document.editable();
    auto rows = el("div").cls("style-rows");
    for (std::size_t i = 0; i < doc.styles.size(); ++i)
        rows.child(styleRow(doc.styles[i], i, document, editable));
    return panel("styles-panel", "ASS 样式（Style）")
        .child(el("div")
                   .cls("section-desc")
                   .text("ASS 可定义多套命名样式并分配给不同字幕行；导出 ASS 时自动写入 [V4+ Styles]。"
                         "对齐为九宫格编号（2=底部居中，7=顶部左…）。"))
        .child(rows)
        .build();
}

}  // namespace qelvo::views::editor
