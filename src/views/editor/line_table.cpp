/*
 * Builds the table of subtitle lines and turns input in its cells into edits of the shared
 * document. A render first compares what rows show besides their own line with what was last
 * drawn, and asks the list to refresh the rows concerned before the list goes into the tree. The
 * list calls back into the row builder with a line and its position. Handlers change a line
 * through the document, by line id, instead of writing to the line they are given. Time codes
 * being typed are kept apart from the stored times, so a half-written text survives a redraw.
 */
#include "line_table.h"

#include "editor_rules.h"
#include "lib/subtitle/time_code.h"
#include "panel.h"
#include "ui/kit/button.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/table.h"

namespace qelvo::views::editor {

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::tableCell;

// At 68 px a block of 25 rows stands for 1700 px, so change this number together with the style
// sheet.
constexpr std::size_t rowHeight = 68;  // px; the style sheet gives .line-row this height

}  // namespace

// Both callbacks capture this, so the table has to stay at one address while the list can call
// them: a copied or moved table would hold callbacks to the old object.
LineTable::LineTable(EditorDocument& document, ui::Runtime& runtime)
    : document_(document),
      runtime_(runtime),
      list_(
          // The list's ref lets selecting by key scroll a row into view.
          {.id = "line-list",
           .cls = "virtual-list line-list",
           .blockClass = "line-block",
           .rowHeight = rowHeight,
           // The first block is laid out whole when the editor opens (a row
           // holds three text fields): 25 rows fill the box (62vh) and more,
           // and the next block starts beyond what the page asks for at once.
           .blockRows = 25,
           .ref = "line-list"},
          [this] { return document_.linesByStart(); },
          [this](const state::SubtitleEvent& line, std::size_t index, const List::Actions& act) {
              return row(line, index, act);
          }) {}

// These things are not part of a line, so the list is told about them here. Moving the selection
// from one line to another refreshes two rows; a change of editability, format or style names
// refreshes them all.
void LineTable::refreshWhenChanged() {
    const auto* doc = document_.doc();
    RowContext now{document_.editable(), doc && doc->format == "ass", {}};
    if (doc)
        for (const auto& style : doc->styles) now.styleNames.push_back(style.name);
    if (!(now == context_)) {
        // Stored before any row is built, because row() and timeField() read context_ and not the
        // document. Keeping the old context would draw the refreshed rows with outdated values.
        context_ = std::move(now);
        list_.refreshAll();
    }
    if (document_.selected() != shownSelection_) {
        // The row that loses the selection has to drop its "sel" class, so it is refreshed while
        // its id is still known.
        if (shownSelection_) list_.refresh(*shownSelection_);
        shownSelection_ = document_.selected();
        if (shownSelection_) list_.refresh(*shownSelection_);
    }
}

NodePtr LineTable::render(const state::SubtitleDoc& doc) {
    refreshWhenChanged();
    // takeReveal() stands first so that it is called on each render; with the operands swapped it
    // would be skipped while nothing is selected.
    if (document_.takeReveal() && document_.selected()) {
        // The row number is the position in the list sorted by start, the same list the rows come
        // from, not the position in doc.events. An id that is not found scrolls nowhere.
        if (auto at = List::find(document_.linesByStart(), *document_.selected(), 0))
            list_.scrollToRow(runtime_, *at);
    }
    // The headings must match the cells of row() in number and order: six columns, or seven with
    // the style column before the text. The empty last heading stands over the delete button.
    const bool ass = context_.ass;
    std::vector<ui::kit::Column> columns{{"#"}, {"起始"}, {"结束"}, {"时长"}};
    if (ass) columns.push_back({"样式"});
    columns.insert(columns.end(), {{"文本"}, {}});

    const std::string count = std::to_string(doc.events.size()) + " 条";
    return panel("line-panel")
        .child(el("div")
                   .cls("panel-head-row")
                   .child(el("h3").text("字幕条目"))
                   .child(el("div")
                              .cls("row")
                              .child(el("span").cls("muted").text(count))
                              .child(button("＋ 新建行", true)
                                         .title("在末尾新增一行字幕")
                                         .flag("disabled", !context_.editable)
                                         .onClick([this](const Event&) { document_.appendLine(); }))))
        .child(ui::kit::listTable(columns, ass ? "line-head ass" : "line-head", list_).cls("line-table"))
        .child(el("div").cls("hint").text("点击任意一行即把视频跳到对应画面；选中行会在波形高亮，拖波形条两端"
                                          "或按逗号「,」/句号「.」对齐播放头，"
                                          "Ctrl+←/→ 微调 ±50ms。「＋ 新建行」逐条打轴，行尾「×」删除。标红 / "
                                          "标黄表示超速（CPS>18）或超长行。"))
        .build();
}

NodePtr LineTable::timeField(const state::SubtitleEvent& line, Edge edge, const List::Actions& act) {
    // An entry for this line and edge wins over the stored time. Someone who has typed "1:" keeps
    // seeing "1:" after a redraw instead of a reformatted time code.
    auto typed = typing_.find({line.id, edge});
    const double stored = edge == Edge::Start ? line.start : line.end;
    return el("input")
        .attr("type", "text")
        .cls("tc")
        .attr("aria-label", edge == Edge::Start ? "起始" : "结束")
        .attr("spellcheck", "false")
        .flag("disabled", !context_.editable)
        .value(typed != typing_.end() ? typed->second : subtitle::formatSrtTime(stored))
        .onInput(act([this, edge](const state::SubtitleEvent& now, std::size_t, const Event& e) {
            typeTime(now, edge, e.value);
        }))
        .onKeyDown(act([this, edge](const state::SubtitleEvent& now, std::size_t, const Event& e) {
            // Enter does not move the focus here, so typing on simply makes a new entry.
            if (e.key == "Enter") endTyping(now.id, edge);
        }))
        .on("focusout", act([this, edge](const state::SubtitleEvent& now, std::size_t, const Event&) {
                endTyping(now.id, edge);
            }));
}

// While the field has focus its text stays as typed; a text that reads as a
// time code is stored at once, any other changes nothing.
void LineTable::typeTime(const state::SubtitleEvent& line, Edge edge, const std::string& text) {
    // The field's disabled flag dates from the last render, so the document is asked again at the
    // moment of the edit.
    if (!document_.editable()) return;
    // The text is kept before the refresh, so the redrawn field finds it. Even a text that parses
    // stays as typed until endTyping().
    typing_[{line.id, edge}] = text;
    list_.refresh(line.id);
    if (auto ms = parseTimeCodeField(text))
        document_.updateLine(line.id,
                             [&](state::SubtitleEvent& l) { (edge == Edge::Start ? l.start : l.end) = *ms; });
}

// Leaving the field (or Enter) shows the stored value as a full time code.
void LineTable::endTyping(const std::string& id, Edge edge) {
    // erase() returns how many entries went, so leaving the field after Enter finds none and
    // causes no second redraw.
    if (typing_.erase({id, edge})) list_.refresh(id);
}

NodePtr LineTable::row(const state::SubtitleEvent& line, std::size_t index, const List::Actions& act) {
    const bool editable = context_.editable;
    // A comment line is a note, not dialogue: no reading speed or line length applies.
    const bool comment = line.comment.value_or(false);
    const LineWarning warning = comment ? LineWarning{} : lineWarning(line.text, line.start, line.end);
    // Built ahead of the row because the tags are added to it, but appended after the optional
    // style cell to keep the column order.
    auto text = tableCell("div").cls("c-text").child(
        el("textarea")
            .attr("rows", "2")
            .attr("aria-label", "文本")
            .flag("disabled", !editable)
            .value(line.text)
            .onInput(act([this](const state::SubtitleEvent& now, std::size_t, const Event& e) {
                document_.updateLine(now.id, [&](state::SubtitleEvent& l) { l.text = e.value; });
            })));
    if (comment) text.child(el("span").cls("comment-tag").text("注释"));
    if (warning.flagged) text.child(el("span").cls("warn-tag").text(warning.tag));

    auto r = ui::kit::tableRow("div")
                 .key(line.id)
                 .cls("line-row")
                 .cls("ass", context_.ass)
                 .cls("sel", document_.selected() == line.id)
                 .cls("flagged", warning.flagged)
                 .cls("comment", comment)
                 .attr("data-line", line.id)
                 .title("点击跳到该行对应画面")
                 .onClick(act([this](const state::SubtitleEvent& now, std::size_t, const Event& e) {
                     // A click into a text field or button of the row also reaches this handler;
                     // without the check, editing a line would move the play head.
                     if (e.inControl) return;
                     document_.select(now.id);
                     document_.seek(now.start);
                 }))
                 .child(tableCell("span").cls("c-num").text(std::to_string(index + 1)))
                 .child(tableCell("div").child(timeField(line, Edge::Start, act)))
                 .child(tableCell("div").child(timeField(line, Edge::End, act)))
                 .child(tableCell("span").cls("c-dur").text(durationText(line.start, line.end)));
    if (context_.ass) {
        const auto& names = context_.styleNames;
        ui::kit::GlassSelect select;
        // A line without a style shows the document's first one, or an empty value if there are
        // none. This is display alone: the line gets a style when the user picks one.
        select.value = line.style.value_or(names.empty() ? std::string() : names.front());
        for (const auto& name : names) select.options.push_back({name, name});
        select.disabled = !editable;
        select.className = "cell-select";
        // This handler is not wrapped by act, so it copies the id; the line reference may no
        // longer be valid when a choice is made.
        select.onChange = [this, id = line.id](const std::string& style) {
            document_.updateLine(id, [&](state::SubtitleEvent& l) { l.style = style; });
        };
        r.child(tableCell("div").child(select.build()));
    }
    return r.child(text)
        .child(
            tableCell("div").child(button("×")
                                       .cls("ghost")
                                       .cls("danger")
                                       .cls("del")
                                       .title("删除该行")
                                       .flag("disabled", !editable)
                                       .onClick(act([this](const state::SubtitleEvent& now, std::size_t,
                                                           const Event&) { document_.deleteLine(now.id); }))))
        .build();
}

}  // namespace qelvo::views::editor
