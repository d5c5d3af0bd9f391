/*
 * Draws the checklist straight from the store and keeps no copy of the items in the view. A render
 * takes the active team's items, counts their results, derives the release advice from those
 * counts and lays out one row per item. A change of result or note goes through update to the
 * store, so counters and advice follow from the stored items at the next render.
 */
#include "qc_view.h"

#include "state/store.h"
#include "state/team.h"
#include "summary.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"

#include <string>

namespace qelvo::views::qc {

namespace {

using state::QcItem;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::pageHead;
using ui::kit::tableCell;

// Label "通过" with a count of 3 reads "通过 3"; the class colours the dot in front of it.
NodePtr counter(const char* dotClass, const char* label, int count) {
    return el("span")
        .cls("tag")
        .cls("qc-count")
        .child(el("span").cls("dot").cls(dotClass))
        .text(std::string(label) + " " + std::to_string(count));
}

class QcView final : public ui::View {
public:
    explicit QcView(ui::ViewContext& cx) : cx_(cx) {}

    NodePtr render() override {
        const auto& s = cx_.store.state();
        // Counted from the same list and with the same team filter as the rows below, so the
        // counters match what the table shows. A change to one filter has to be made in the other
        // too.
        const QcCounts counts = countResults(s.qc, s.activeTeamId);
        const bool canEdit = cx_.editable();

        std::vector<NodePtr> rows;
        for (const auto& item : s.qc)
            if (state::inTeam(item, s.activeTeamId)) rows.push_back(row(item, canEdit));

        // Derived from the counts on each render instead of being stored, so it cannot lag behind
        // the items.
        const ReleaseAdvice advice = releaseAdvice(counts);
        return el("div")
            .cls("qc-view")
            .child(pageHead("质检 QC", "发布前的结构化检查清单：翻译 / 时间轴 / 特效 / 视频 / 音频 / 封装。")
                       .child(el("div")
                                  .cls("qc-counts")
                                  .child(counter("s-pass", "通过", counts.pass))
                                  .child(counter("s-fail", "不通过", counts.fail))
                                  .child(counter("s-na", "待检", counts.open))))
            .child(
                ui::kit::panel("qc-panel", "检查清单")
                    .child(ui::kit::table("qc-table",
                                          {{"类别"}, {"检查项"}, {"结果", "", "width: 130px"}, {"备注"}},
                                          std::move(rows)))
                    .child(
                        el("div").cls(advice.warn ? "warn-box" : "note").cls("qc-advice").text(advice.text)));
    }

private:
    NodePtr row(const QcItem& item, bool canEdit) {
        // The handler copies the item's id because it runs after the render, when `item` may no
        // longer refer to a live element.
        ui::kit::GlassSelect result{
            .value = item.status,
            .options = resultOptions(),
            .onChange = [this, id = item.id](const std::string& v) { update(id, {.status = v}); },
            .disabled = !canEdit,
            .className = "cell-select"};
        // An item without a note shows an empty input. The handler sends the whole text on each
        // input event, so clearing the field sends an empty string, not an absent note.
        return ui::kit::tableRow()
            .key(item.id)
            .attr("data-item", item.id)
            .child(tableCell().child(el("span").cls("tag").text(item.category)))
            .child(tableCell().text(item.label))
            .child(tableCell().child(result))
            .child(tableCell().child(
                el("input")
                    .attr("type", "text")
                    .attr("placeholder", "问题记录")
                    .attr("aria-label", "问题记录")
                    .cls("qc-note")
                    .flag("disabled", !canEdit)
                    .value(item.note.value_or(""))
                    .onInput([this, id = item.id](const Event& e) { update(id, {.note = e.value}); })));
    }

    // The right is asked again here: a disabled control is no guarantee.
    void update(const std::string& itemId, state::QcChanges changes) {
        if (!cx_.editable()) return;
        cx_.store.updateQC(itemId, std::move(changes));
    }

    ui::ViewContext& cx_;
};

}  // namespace

std::unique_ptr<ui::View> makeQcView(ui::ViewContext& cx) { return std::make_unique<QcView>(cx); }

}  // namespace qelvo::views::qc
