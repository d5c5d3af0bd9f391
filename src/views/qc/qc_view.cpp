#include "qc_view.h"

#include "state/store.h"
#include "state/team.h"
#include "summary.h"
#include "ui/kit/page_head.h"

#include <string>

namespace qelvo::views::qc {

namespace {

using state::QcItem;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::pageHead;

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
        const QcCounts counts = countResults(s.qc, s.activeTeamId);
        const bool canEdit = cx_.editable();

        auto body = el("tbody");
        for (const auto& item : s.qc)
            if (state::inTeam(item, s.activeTeamId)) body.child(row(item, canEdit));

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
                el("section")
                    .cls("panel")
                    .cls("qc-panel")
                    .child(el("h3").text("检查清单"))
                    .child(el("div")
                               .cls("table-wrap")
                               .child(el("table")
                                          .cls("qc-table")
                                          .child(el("thead").child(
                                              el("tr")
                                                  .child(el("th").text("类别"))
                                                  .child(el("th").text("检查项"))
                                                  .child(el("th").style("width: 130px").text("结果"))
                                                  .child(el("th").text("备注"))))
                                          .child(body)))
                    .child(
                        el("div").cls(advice.warn ? "warn-box" : "note").cls("qc-advice").text(advice.text)));
    }

private:
    NodePtr row(const QcItem& item, bool canEdit) {
        ui::kit::GlassSelect result{
            .value = item.status,
            .options = resultOptions(),
            .onChange = [this, id = item.id](const std::string& v) { update(id, {.status = v}); },
            .disabled = !canEdit,
            .className = "cell-select"};
        return el("tr")
            .key(item.id)
            .attr("data-item", item.id)
            .child(el("td").child(el("span").cls("tag").text(item.category)))
            .child(el("td").text(item.label))
            .child(el("td").child(result))
            .child(el("td").child(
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
