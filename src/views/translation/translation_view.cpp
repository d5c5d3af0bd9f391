/*
 * Draws the translation page: status counters, the team's term base, a panel of notes and a
 * virtual list of segment rows. render first settles the edit right, which the panels and rows
 * then read from editable_, while shown() gives the counters and the list the same filtered
 * segments. User input ends in small handlers that check the right again and change the data
 * through store operations. The three texts of a new term stay in the view until add hands them to
 * the store.
 */
#include "translation_view.h"

#include "state/store.h"
#include "state/team.h"
#include "translation_rules.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"
#include "ui/kit/virtual_list.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qelvo::views::translation {

namespace {

using state::GlossaryEntry;
using state::Segment;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::tableCell;
using ui::kit::tableRow;
using Segments = state::SharedList<Segment>;
using Table = ui::kit::VirtualList<Segments>;

constexpr std::size_t rowHeight = 56;  // keep equal to .seg-row's height

// Built on the first call and shared by all rows. Each option's value is the stored status and its
// text the label, in the order of segmentStatuses.
const std::vector<ui::kit::SelectOption>& statusOptions() {
    static const std::vector<ui::kit::SelectOption> options = [] {
        std::vector<ui::kit::SelectOption> out;
        for (const auto& s : segmentStatuses) out.push_back({s.status, s.label});
        return out;
    }();
    return options;
}

// The table's callbacks and the event handlers capture `this`, so the view must stay at one
// address and outlive the nodes it renders.
class TranslationView final : public ui::View {
public:
    // The table gets callbacks, not data: one fetches the current segments through shown(), the
    // other builds a single row on demand. A change of team or list therefore needs no call to
    // replace the table's contents.
    explicit TranslationView(ui::ViewContext& cx)
        : cx_(cx),
          table_(
              ui::kit::VirtualListOptions{
                  .id = "seg-rows", .cls = "seg-rows", .blockClass = "seg-block", .rowHeight = rowHeight},
              [this] { return shown().segments; },
              [this](const Segment& s, std::size_t, const Table::Actions& act) { return row(s, act); }) {}

    NodePtr render() override {
        const bool editable = cx_.editable();
        // Rows are memoised on their record, so a change of the right builds them afresh.
        if (editable != editable_) {
            // Set before any panel is built below, because glossaryPanel and row take their
            // disabled flags from this member.
            editable_ = editable;
            table_.refreshAll();
        }
        return el("div")
            .cls("translation-view")
            .child(head())
            .child(el("div").cls("grid2").child(glossaryPanel()).child(notesPanel()))
            .child(segmentsPanel());
    }

private:
    // A cached result with its key: `from` and `teamId` tell what it was computed from, `segments`
    // and `counts` are what came out. Anything else that visibleSegments or countStatuses came to
    // depend on would have to join the key, or the view would show stale rows and counters.
    struct Shown {
        Segments from;  // the stored list this was taken from
        std::optional<std::string> teamId;
        Segments segments;
        StatusCounts counts{};
    };

    // The active team's segments and their counts, taken again only when the list or the team changed.
    const Shown& shown() {
        const auto& s = cx_.store.state();
        // The empty test comes first because the other two comparisons dereference shown_.
        if (!shown_ || !shown_->from.sameAs(s.segments) || shown_->teamId != s.activeTeamId) {
            Segments segments = visibleSegments(s.segments, s.activeTeamId);
            // Counted from the filtered list, so the counters cover the active team alone, and
            // counted before that list is moved into the cache.
            StatusCounts counts = countStatuses(segments);
            shown_ = Shown{s.segments, s.activeTeamId, std::move(segments), counts};
        }
        // The reference points into shown_, so a later call that refreshes the cache changes what
        // it refers to.
        return *shown_;
    }

    NodePtr head() {
        auto counters = el("div").cls("seg-counters");
        const StatusCounts& counts = shown().counts;
        // counts[i] belongs to segmentStatuses[i], so one index serves both. A status without
        // segments still gets its tag, with the number 0.
        for (std::size_t i = 0; i < segmentStatuses.size(); ++i)
            counters.child(
                el("span")
                    .cls("tag")
                    .attr("data-status", segmentStatuses[i].status)
                    .child(el("span").cls("dot").cls(std::string("s-") + segmentStatuses[i].status))
                    .text(std::string(segmentStatuses[i].label) + " " + std::to_string(counts[i])));
        return pageHead("翻译协作", "句段化、状态机、术语库、MT 占位接口").child(counters);
    }

    // --- term base ---

    NodePtr glossaryPanel() {
        const auto& s = cx_.store.state();
        std::vector<NodePtr> rows;
        for (const auto& entry : s.glossary) {
            // Entries of other teams are skipped here, in drawing only; remove repeats the team
            // test before it deletes.
            if (!state::inTeam(entry, s.activeTeamId)) continue;
            rows.push_back(tableRow()
                               .key(entry.id)
                               .attr("data-entry", entry.id)
                               .child(tableCell().text(entry.src))
                               .child(tableCell().text(entry.dst))
                               .child(tableCell().cls("muted").text(entry.note))
                               .child(tableCell().child(
                                   el("button")
                                       .attr("type", "button")
                                       .cls("btn")
                                       .cls("ghost")
                                       .cls("danger")
                                       .cls("glossary-del")
                                       .flag("disabled", !editable_)
                                       .text("×")
                                       .onClick([this, id = entry.id](const Event&) { remove(id); }))));
        }
        // `text` names one of the view's own strings, so the handler's reference stays valid after
        // this lambda returns. Typing changes that string alone and leaves the store untouched.
        auto input = [this](const char* label, std::string& text) {
            return el("input")
                .attr("type", "text")
                .attr("placeholder", label)
                .attr("aria-label", label)
                .flag("disabled", !editable_)
                .value(text)
                .onInput([&text](const Event& e) { text = e.value; });
        };
        // The fourth heading is empty: it stands over the delete buttons, and without it the
        // headings would be one short of the cells in each row.
        return panel("glossary-panel", "术语库 / 名词表")
            .child(ui::kit::table("", {{"原文"}, {"译名"}, {"备注"}, {}}, std::move(rows)))
            .child(el("div")
                       .cls("glossary-add")
                       .child(input("原文", newSrc_))
                       .child(input("译名", newDst_))
                       .child(input("备注", newNote_).cls("glossary-note"))
                       .child(el("button")
                                  .attr("type", "button")
                                  .cls("btn")
                                  .cls("primary")
                                  .flag("disabled", !editable_)
                                  .text("添加")
                                  .onClick([this](const Event&) { add(); })));
    }

    void add() {
        // Source and translation are both required, and a missing one leaves all three inputs as
        // typed. The note may be empty.
        if (!cx_.editable() || newSrc_.empty() || newDst_.empty()) return;
        // std::exchange empties each input while handing over its text. Arguments are evaluated
        // before the call, so a redraw started by the store would already find the inputs blank.
        cx_.store.addGlossary(std::exchange(newSrc_, {}), std::exchange(newDst_, {}),
                              std::exchange(newNote_, {}));
    }

    void remove(const std::string& entryId) {
        const auto& s = cx_.store.state();
        if (!cx_.editable()) return;
        // The entry is looked up again at the click, since it may have gone or the active team may
        // have changed after the button was drawn. In either case nothing is deleted.
        auto at = state::indexOfId(s.glossary, entryId);
        if (at && state::inTeam(s.glossary[*at], s.activeTeamId)) cx_.store.delGlossary(entryId);
    }

    static NodePtr notesPanel() {
        return panel("notes-panel", "说明")
            .child(el("div")
                       .cls("note")
                       .text("句段取自当前字幕文件的每条对话。状态流转：")
                       .child(el("b").text("未译 → 翻译中 → 已译 → 已校"))
                       .text("；译文栏一输入即自动从「未译」转为「翻译中」，校译通过后把状态改为「已校」。"))
            .child(el("div")
                       .cls("warn-box")
                       .child(el("b").text("MT = Machine Translation（机器翻译）。"))
                       .text("「MT 占位」按钮目前是本地模拟：命中术语库则按术语替换，否则加 [MT] "
                             "前缀标记「待人工处理」。接真实引擎时，把代码里的 mockMT 改为调用你的翻译 API"
                             "（建议放在 Windows 端或后端代理，避免在前端暴露 Key）。"))
            .child(el("div").cls("note").text(
                "术语库优先级高于 MT：原文命中术语时一律按术语表替换，保证人名、招式名、组织名全文统一。"));
    }

    // --- segments ---

    NodePtr segmentsPanel() {
        // The headings carry the same classes, in the same order, as the cells that row() builds;
        // a column added or moved in one place must follow in the other.
        return panel("segments-panel", "句段翻译")
            .child(ui::kit::listTable({{"#", "seg-n"},
                                       {"原文", "seg-src"},
                                       {"译文", "seg-target"},
                                       {"状态", "seg-status"},
                                       {"负责人", "seg-owner"},
                                       {"操作", "seg-op"}},
                                      "seg-head", table_)
                       .cls("seg-table"));
    }

    // Builds one row from the record. Handlers made with `act` get the current segment passed in,
    // so they must use their `now` argument and not the `segment` seen here, which may be outdated
    // by the time of the event.
    NodePtr row(const Segment& segment, const Table::Actions& act) {
        auto choose =
            act([this](const Segment& now, std::size_t, const Event& e) { setStatus(now, e.value); });
        ui::kit::GlassSelect status{.value = segment.status,
                                    .options = statusOptions(),
                                    .onChange =
                                        [choose](const std::string& value) {
                                            // GlassSelect reports a plain string while a handler
                                            // made by `act` takes an Event, so the chosen status
                                            // travels in the event's value.
                                            Event e;
                                            e.value = value;
                                            choose(e);
                                        },
                                    .disabled = !editable_,
                                    .className = "cell-select"};
        // The shown number comes from the record's own index plus one, so index 0 reads "1". It is
        // not the row's place in the filtered list, and a team's rows may therefore skip numbers.
        return tableRow("div")
            .key(segment.id)
            .cls("seg-row")
            .attr("data-seg", segment.id)
            .attr("data-status", segment.status)
            .child(tableCell("div").cls("seg-n").text(std::to_string(segment.index + 1)))
            .child(tableCell("div").cls("seg-src").text(segment.source))
            .child(tableCell("div")
                       .cls("seg-target")
                       .child(el("textarea")
                                  .attr("rows", "1")
                                  .attr("aria-label", "译文")
                                  .flag("disabled", !editable_)
                                  .value(segment.target)
                                  .onInput(act([this](const Segment& now, std::size_t, const Event& e) {
                                      setTarget(now, e.value);
                                  }))))
            .child(tableCell("div").cls("seg-status").child(status.build()))
            .child(tableCell("div")
                       .cls("seg-owner")
                       .child(el("input")
                                  .attr("type", "text")
                                  .attr("aria-label", "负责人")
                                  .flag("disabled", !editable_)
                                  .value(segment.owner.value_or(""))
                                  .onInput(act([this](const Segment& now, std::size_t, const Event& e) {
                                      setOwner(now, e.value);
                                  }))))
            .child(tableCell("div").cls("seg-op").child(
                el("button")
                    .attr("type", "button")
                    .cls("btn")
                    .cls("ghost")
                    .flag("disabled", !editable_)
                    .text("MT 占位")
                    .onClick(act([this](const Segment& now, std::size_t, const Event&) { fillByMT(now); }))))
            .build();
    }

    // Row operations receive the segment as it stands when the event arrives,
    // and only segments of the active team reach them.
    void setTarget(const Segment& segment, const std::string& target) {
        if (!cx_.editable()) return;
        // Text and status go in one update. Typing "a" into an "untranslated" line stores "a" with
        // "translating"; clearing it again stores "" with "untranslated".
        cx_.store.updateSegment(segment.id,
                                {.target = target, .status = statusAfterEdit(segment.status, target)});
    }

    void setStatus(const Segment& segment, const std::string& status) {
        if (!cx_.editable()) return;
        // The chosen status is stored as it is, with no check against the previous one, so a line
        // can also go back from "reviewed" to "translating".
        cx_.store.updateSegment(segment.id, {.status = status});
    }

    void setOwner(const Segment& segment, const std::string& owner) {
        if (!cx_.editable()) return;
        // Clearing the input passes an empty string, not an absent owner; row() draws both as an
        // empty input.
        cx_.store.updateSegment(segment.id, {.owner = std::optional<std::string>(owner)});
    }

    void fillByMT(const Segment& segment) {
        if (!cx_.editable()) return;
        const auto& s = cx_.store.state();
        // Replaces whatever translation the line had. The status becomes "translated" whether a
        // term matched or the text merely got the "[MT] " prefix, and statusAfterEdit is not
        // consulted.
        cx_.store.updateSegment(segment.id, {.target = mockMT(segment.source, s.glossary, s.activeTeamId),
                                             .status = "translated"});
    }

    ui::ViewContext& cx_;
    // The right as of the last render, used for drawing. Handlers ask cx_.editable() instead,
    // because the right may have changed since then.
    bool editable_ = false;
    // Declared before table_, whose callback reads it through shown(): members are constructed in
    // this order and destroyed in reverse, so the cache exists for the table's whole life.
    std::optional<Shown> shown_;
    Table table_;
    std::string newSrc_, newDst_, newNote_;  // the new term base entry
};

}  // namespace

std::unique_ptr<ui::View> makeTranslationView(ui::ViewContext& cx) {
    return std::make_unique<TranslationView>(cx);
}

}  // namespace qelvo::views::translation
