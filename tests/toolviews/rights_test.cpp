// The tool views with nobody signed in: every control that changes the
// team's records is disabled, and an event that reaches one anyway (a page
// that lags behind, a crafted message) changes nothing, because each
// operation asks for the right again.
#include "../authviews/harness.h"
#include "state/sqlite_storage.h"
#include "views/encode/encode_view.h"
#include "views/mux/mux_view.h"
#include "views/source/source_view.h"

namespace qelvo::views {
namespace {

using namespace authviews::testing;

struct Case {
    const char* view;
    std::function<std::unique_ptr<ui::View>(ui::ViewContext&, std::shared_ptr<platform::KeyValueStorage>)>
        make;
    // Fields filled in first, so that only the missing right stops the change.
    std::vector<std::pair<std::string, std::string>> typed;
    // The changing controls, found by their text or their label.
    std::vector<Match> controls;
};

Match buttonText(const char* text) { return byText("button", text); }

TEST(ToolViews, WithoutTheRightEventsAtDisabledControlsChangeNothing) {
    QELVO_NEED_SECRET_SERVICE();
    const Case cases[] = {
        {"encode",
         encode::makeEncodeView,
         {{"预设名称", "改过的预设"}},
         {buttonText("新建预设"), buttonText("保存预设"), buttonText("删除")}},
        {"source",
         source::makeSourceView,
         {{"任务名", "新任务"}},
         {buttonText("添加任务"), buttonText("编辑"), byLabel("已完成"), byLabel("删除")}},
        {"mux",
         mux::makeMuxView,
         {{"作业名", "新作业"}, {"输出文件", "/tmp/out.mkv"}, {"文件路径", "/tmp/a.mkv"}},
         {buttonText("加轨道"), buttonText("保存作业"), byLabel("删除")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        testing::TempDir dir;
        auto tools = std::make_shared<state::SqliteKeyValueStorage>(dir.path / "tools.sqlite3");
        platform::VirtualTimeDispatcher ui;
        ViewHarness h{ui, nowhereUrl()};
        h.start();
        // A saved mux job of the team, so that its delete button is there.
        state::MuxJob job;
        job.id = "mux_1";
        job.name = "EP01";
        job.output = "/tmp/ep01.mkv";
        job.tracks.emplace_back();
        job.teamId = h.store.state().activeTeamId;
        h.store.addMuxJob(job);
        const state::AppState before = h.store.state();
        // The view's row in the table of views binds its right as the frame does;
        // only the tool path storage is the test's own.
        h.show([&](ui::ViewContext& cx) { return c.make(cx, tools); },
               shell::findView(shell::productViews(), c.view));

        for (const auto& [label, value] : c.typed) {
            auto* field = h.one(byLabel(label));
            ASSERT_NE(field, nullptr) << label;
            EXPECT_TRUE(h.disabled(field)) << label;
            h.type(field, value);
        }
        for (const Match& control : c.controls) {
            auto* found = h.one(control);
            ASSERT_NE(found, nullptr);
            EXPECT_TRUE(h.disabled(found)) << textOf(*found->node);
            h.click(found);
            h.change(found, true);
        }

        const state::AppState& after = h.store.state();
        EXPECT_TRUE(after.presets.sameAs(before.presets));
        EXPECT_TRUE(after.sourceJobs.sameAs(before.sourceJobs));
        EXPECT_TRUE(after.muxJobs.sameAs(before.muxJobs));
    }
}

}  // namespace
}  // namespace qelvo::views
