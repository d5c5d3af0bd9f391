// The pipeline view through the UI runtime, for what the real window cannot
// reach: no active team at all, and events that arrive at controls a user
// without the "project" right has disabled (the view asks the right again).
#include "views/pipeline/dashboard.h"
#include "../authviews/harness.h"

namespace qelvo::views::pipeline {
namespace {

using namespace authviews::testing;

struct Shown : SignedOutView {
    Shown() : SignedOutView("dashboard") {}
    std::string chooser() { return h.text(byClass("project-select")); }
    bool hasProjectRows() { return h.has(byClass("project-tags")) || h.has(byClass("episode-panel")); }
};

TEST(Dashboard, WithoutAVisibleActiveProjectNothingOfItShows) {
    QELVO_NEED_SECRET_SERVICE();
    Shown v;
    const std::string active = v.h.store.state().activeProjectId;
    ASSERT_EQ(v.chooser(), "示例：深夜动画 S1（1080p BD）▾");
    ASSERT_TRUE(v.hasProjectRows());
    for (const std::optional<std::string>& team :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"t_other"}}) {
        v.h.store.setActiveTeam(team);
        v.h.rerender();
        const std::string what = team ? "\"" + *team + "\"" : "none";
        EXPECT_EQ(v.chooser(), "请选择▾") << what;
        EXPECT_FALSE(v.hasProjectRows()) << what;
        EXPECT_EQ(v.h.store.state().activeProjectId, active) << what;
    }
    v.h.store.setActiveTeam(std::string("t_qelvo"));
    v.h.rerender();
    EXPECT_TRUE(v.hasProjectRows());
}

TEST(Dashboard, WithoutTheRightEventsAtDisabledControlsChangeNothing) {
    QELVO_NEED_SECRET_SERVICE();
    Shown v;
    const auto before = v.h.store.state().projects;

    v.h.type(v.h.one(byLabel("新项目名称")), "新番");
    auto* create = v.h.one(byText("button", "新建项目"));
    EXPECT_TRUE(v.h.disabled(create));
    v.h.click(create);

    // Opening an episode is reading, not changing.
    v.h.click(v.h.one([](const Node& n) { return n.tag == "tr" && textOf(n).starts_with("EP02"); }));
    ASSERT_EQ(v.h.text(byClass("stage-head")), "EP02 · 第 2 话 — 环节状态");
    auto* owner = v.h.one(byLabel("负责人"));
    auto* note = v.h.one(byLabel("备注"));
    EXPECT_TRUE(v.h.disabled(owner));
    EXPECT_TRUE(v.h.disabled(note));
    EXPECT_TRUE(v.h.has(byClass("disabled")));  // the status choosers
    v.h.type(owner, "小林");
    v.h.type(note, "等片源");

    EXPECT_TRUE(v.h.store.state().projects.sameAs(before));
    EXPECT_EQ(v.h.store.state().projects.size(), 1u);
}

}  // namespace
}  // namespace qelvo::views::pipeline
