/*
 * Builds the panel that edits a document's preview style. Each render reads the stored style, or
 * the defaults, and passes it down to the builders of the fields and chips. The controls never
 * write to that copy: their handlers wrap a small Change and send it through Update to the
 * document. The font list takes its own path, where the probe span's "fonts" event replaces
 * detected_, which the next render hands to the font select.
 */
#include "preview_panel.h"

#include "panel.h"
#include "preview_style.h"
#include "ui/kit/button.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qelvo::views::editor {

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::field;
using Change = std::function<void(state::PreviewStyle&)>;

// A slider whose track is filled in the accent colour up to `fill` (0 to 1).
ui::Element slider(const std::string& label, const std::string& value, const char* min, const char* max,
                   const char* step, int width, double fill) {
    // The clamp keeps --fill within 0% and 100% when a stored value lies outside the slider's
    // range. A size of 34 arrives as 18/56 and is written as 32.1429%.
    return el("input")
        .attr("type", "range")
        .attr("aria-label", label)
        .attr("min", min)
        .attr("max", max)
        .attr("step", step)
        .style("width: " + std::to_string(width) +
               "px; --fill: " + cssNumber(std::clamp(fill, 0.0, 1.0) * 100) + "%")
        .value(value);
}

// A slider's reading; nothing for text that is no finite number.
std::optional<double> sliderValue(const std::string& text, double min, double max) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot read, so "12px" leaves end on "p" and is
    // refused. Empty text needs its own test, since end then already points at the terminator, and
    // isfinite refuses "inf" and "nan", which strtod accepts. A finite number out of range is
    // pulled in: 90 between 16 and 72 gives 72.
    if (text.empty() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return std::clamp(v, min, max);
}

// Stores one change of the document's preview style.
using Update = std::function<void(const Change&)>;

// An input handler that stores the input's value with `set`.
ui::Handler onValue(const Update& update, std::function<void(state::PreviewStyle&, const std::string&)> set) {
    // The handler runs after the render that made it, so it owns copies of update and set. The
    // inner change only borrows set and the event, so update has to run it before returning and
    // must not keep it.
    return [update, set = std::move(set)](const Event& e) {
        update([&](state::PreviewStyle& p) { set(p, e.value); });
    };
}

// The installed fonts to choose from; a font no longer found shows as none chosen.
NodePtr fontSelect(const state::PreviewStyle& s, const std::vector<PreviewFont>& detected, bool can,
                   const Update& update) {
    ui::kit::GlassSelect font;
    // Until the page has answered, detected holds just the interface's font, so a style that
    // stores Arial shows no choice at first. The stored key stays as it is; only a pick from the
    // list writes it.
    const bool known = std::any_of(detected.begin(), detected.end(),
                                   [&](const PreviewFont& f) { return f.value == s.fontKey; });
    font.value = known ? s.fontKey : "";
    for (const auto& f : detected) font.options.push_back({f.value, f.label});
    font.disabled = !can;
    font.title = "仅列出本机已安装的字体";
    font.onChange = [update](const std::string& v) {
        update([&](state::PreviewStyle& p) { p.fontKey = v; });
    };
    return font.build();
}

NodePtr positionSelect(const state::PreviewStyle& s, bool can, const Update& update) {
    ui::kit::GlassSelect pos;
    pos.value = s.pos;
    pos.options = {{"bottom", "画面底部"}, {"top", "画面顶部"}};
    pos.disabled = !can;
    pos.title = "字幕贴在画面顶部或底部";
    pos.onChange = [update](const std::string& v) {
        // Only the two offered values are stored; any other text is dropped without calling
        // update.
        if (v == "bottom" || v == "top") update([&](state::PreviewStyle& p) { p.pos = v; });
    };
    return pos.build();
}

// The row of fields: font, size, background opacity, colours, position.
NodePtr styleFields(const state::PreviewStyle& s, const std::vector<PreviewFont>& detected, bool can,
                    const Update& update) {
    const std::string sizeLabel = "字号 " + cssNumber(s.fontSize) + "px";
    // Rounding keeps the label whole when the product is not exact: 0.55 shows as 55%.
    const std::string alphaLabel = "背景不透明度 " + std::to_string(std::lround(s.bgAlpha * 100)) + "%";
    // Builds both colour fields; the pointer to member says which string of the style is shown and
    // written. The handler copies that pointer, so it does not depend on this lambda's references
    // once the row is built. The text is stored as the input gives it, and preview_style.cpp reads
    // its digits when the overlay is styled.
    auto colour = [&](const std::string& label, const std::string& value, const char* tip,
                      std::string state::PreviewStyle::*member) {
        return field(
            label, el("input")
                       .attr("type", "color")
                       .attr("aria-label", label)
                       .title(tip)
                       .flag("disabled", !can)
                       .value(value)
                       .onInput(onValue(update, [member](auto& p, const std::string& v) { p.*member = v; })));
    };
    // The size slider's fill is the distance above its minimum of 16 over the range of 56 up to
    // 72, so 16 gives 0 and 72 gives 1. Opacity already runs from 0 to 1 and is its own fill.
    return el("div")
        .cls("row")
        .cls("preview-fields")
        .child(field("字体", fontSelect(s, detected, can, update)))
        .child(field(sizeLabel,
                     slider(sizeLabel, cssNumber(s.fontSize), "16", "72", "1", 160, (s.fontSize - 16) / 56)
                         .title("字幕在画面中的字号")
                         .flag("disabled", !can)
                         .onInput(onValue(update,
                                          [](auto& p, const std::string& v) {
                                              // An unreadable value leaves the size as it was. The
                                              // limits match the slider's and the clamp in
                                              // overlayStyle; change all three together, or the
                                              // control and the picture will disagree.
                                              if (auto n = sliderValue(v, 16, 72))
                                                  p.fontSize = std::round(*n);
                                          }))))
        .child(field(alphaLabel, slider(alphaLabel, cssNumber(s.bgAlpha), "0", "1", "0.05", 140, s.bgAlpha)
                                     .title("字幕底板背景的不透明度（0 = 全透明）")
                                     .flag("disabled", !can)
                                     .onInput(onValue(update,
                                                      [](auto& p, const std::string& v) {
                                                          // A stored 0 is more than full transparency:
                                                          // overlayStyle then drops the plate's border as well
                                                          // and tightens the padding.
                                                          if (auto n = sliderValue(v, 0, 1)) p.bgAlpha = *n;
                                                      }))))
        .child(
            colour("文字色", s.color, "字幕文字颜色（删除线/下划线会跟随此色）", &state::PreviewStyle::color))
        .child(colour("背景色", s.bg, "字幕底板背景色（配合上方不透明度）", &state::PreviewStyle::bg))
        .child(field("位置", positionSelect(s, can, update)))
        .build();
}

// The toggles (bold, italic, underline, strike, outline) and the quick presets.
NodePtr styleChips(const state::PreviewStyle& s, bool can, const Update& update) {
    auto chips = el("div").cls("row").cls("preview-chips");
    // Appends straight to the row, so the order of the calls below is the order on screen.
    auto chip = [&](const char* label, const char* tip, bool state::PreviewStyle::*member) {
        const bool on = s.*member;
        chips.child(button(label)
                        .cls("chip")
                        .cls("on", on)
                        .attr("aria-pressed", on ? "true" : "false")
                        .title(tip)
                        .flag("disabled", !can)
                        .onClick([update, member](const Event&) {
                            // Flips the flag in the style that update passes in, not the `on`
                            // value drawn earlier, so the click acts on the style as it is at that
                            // moment.
                            update([member](state::PreviewStyle& p) { p.*member = !(p.*member); });
                        }));
    };
    chip("B", "粗体", &state::PreviewStyle::bold);
    chip("I", "斜体", &state::PreviewStyle::italic);
    chip("U\u0332", "下划线", &state::PreviewStyle::underline);
    chip("S", "删除线", &state::PreviewStyle::strike);
    chip("◰", "文字描边（复杂画面提升可读性）", &state::PreviewStyle::outline);
    chips.child(el("span").cls("muted").cls("preset-label").text("快速预设："));
    // The click handlers keep a reference to the preset itself. That holds because previewPresets
    // returns a static list; a list returned by value would leave them dangling.
    for (const auto& preset : previewPresets())
        chips.child(button(preset.name)
                        .title("一键套用「" + preset.name + "」样式")
                        .flag("disabled", !can)
                        .onClick([update, &preset](const Event&) {
                            update([&preset](state::PreviewStyle& p) { applyPreset(p, preset); });
                        }));
    return chips.build();
}

}  // namespace

NodePtr PreviewPanel::render(const state::SubtitleDoc& doc) {
    // A copy for drawing only; no handler refers to it after render returns.
    const state::PreviewStyle s = doc.previewStyle.value_or(state::PreviewStyle{});
    const bool can = document_.editable();
    // Captures the document and not the panel, so the style handlers need only the document to
    // outlive them. The "fonts" handler below captures this, so it needs the panel to stay alive
    // and in place.
    const Update update = [&document = document_](const Change& change) { document.updatePreview(change); };
    return panel("preview-panel")
        .child(el("span")
                   .cls("font-probe")
                   .widget("editor-fonts", {{"probes", fontProbes()}})
                   .on("fonts", [this](const Event& e) { detected_ = detectedFonts(e.detail); }))
        .child(el("h3").text("字幕预览样式").child(el("small").text("（作用于视频画面内字幕）")))
        .child(
            el("div")
                .cls("section-desc")
                .text(std::string("这里的设置会实时应用到视频画面里的字幕上（见上方播放器）。要预览某种样式："
                                  "先「选择音视频」，再点击任意字幕行跳到对应画面即可看到；导出的 SRT/ASS "
                                  "仍按原文，不受这些视觉设置影响。") +
                      (can ? "" : " 当前为只读身份，样式控件已锁定。")))
        .child(styleFields(s, detected_, can, update))
        .child(styleChips(s, can, update))
        .build();
}

}  // namespace qelvo::views::editor
