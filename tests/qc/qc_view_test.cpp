// The QC view through the UI runtime, for what the real window cannot reach:
// no active team at all, and events that arrive at controls a user without
// the "qc" right has disabled (the view asks the right again).
#include "views/qc/qc_view.h"
#include "../authviews/harness.h"

namespace qelvo::views::qc {
namespace {

using namespace authviews::testing;

struct Shown : SignedOutView {
    Shown() : SignedOutView("qc") {}
    std::vector<std::string> counters() {
        std::vector<std::string> out;
        for (auto* m : h.all(byClass("qc-count"))) out.push_back(textOf(*m->node));
        return out;
    }
    std::size_t rows() {
        return h.all([](const Node& n) { return n.attr("data-item") != nullptr; }).size();
    }
};

TEST(QcView, NoActiveTeamShowsAnEmptyListAndZeroCounters) {
    QELVO_NEED_SECRET_SERVICE();
    Shown v;
    EXPECT_EQ(v.rows(), 9u);
    EXPECT_EQ(v.counters(), (std::vector<std::string>{"通过 0", "不通过 0", "待检 9"}));
    v.h.store.setActiveTeam(std::nullopt);
    v.h.rerender();
    EXPECT_EQ(v.rows(), 0u);
    EXPECT_EQ(v.counters(), (std::vector<std::string>{"通过 0", "不通过 0", "待检 0"}));
    EXPECT_EQ(v.h.text(byClass("qc-advice")), "暂无不通过项，可进入封装 / 发布。");
    EXPECT_EQ(v.h.store.state().qc.size(), 9u);
}

TEST(QcView, WithoutTheRightEventsAtDisabledControlsChangeNothing) {
    QELVO_NEED_SECRET_SERVICE();
    Shown v;
    const auto before = v.h.store.state().qc;
    auto notes = v.h.all(byLabel("问题记录"));
    ASSERT_EQ(notes.size(), 9u);
    EXPECT_TRUE(v.h.disabled(notes[0]));
    EXPECT_EQ(v.h.all(byClass("disabled")).size(), 9u);  // every result select
    v.h.type(notes[0], "字幕错位");
    EXPECT_TRUE(v.h.store.state().qc.sameAs(before));
}

}  // namespace
}  // namespace qelvo::views::qc
