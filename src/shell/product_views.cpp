/*
 * Lists the views as rows that the sidebar draws and findView searches. Row order is display
 * order, and rows of one group stay adjacent because the sidebar starts a heading at each change
 * of group. An empty module means no right is asked for, and a null factory makes the row a link.
 */
#include "shell/product_views.h"

#include "views/changelog/changelog_view.h"
#include "views/editor/editor_view.h"
#include "views/encode/encode_view.h"
#include "views/mux/mux_view.h"
#include "views/pipeline/dashboard.h"
#include "views/qc/qc_view.h"
#include "views/source/source_view.h"
#include "views/team/team_view.h"
#include "views/translation/translation_view.h"

namespace qelvo::shell {

const ViewTable& productViews() {
    // Built on the first call and kept until exit, so pointers to its rows stay valid.
    static const ViewTable table{
        {"dashboard", "项目 / 流水线", "总览", 0, "project", views::pipeline::makeDashboard},
        {"source", "片源 / 光盘", "制作流水线", 1, "source",
         [](ui::ViewContext& cx) { return views::source::makeSourceView(cx); }},
        {"translation", "翻译协作", "制作流水线", 2, "translate", views::translation::makeTranslationView},
        {"subtitle", "字幕编辑 · 打轴/特效", "制作流水线", 3, "subtitle", views::editor::makeEditorView},
        {"encode", "编码压制", "制作流水线", 4, "encode",
         [](ui::ViewContext& cx) { return views::encode::makeEncodeView(cx); }},
        {"qc", "质检 QC", "制作流水线", 5, "qc", views::qc::makeQcView},
        {"mux", "封装发布", "制作流水线", 6, "mux",
         [](ui::ViewContext& cx) { return views::mux::makeMuxView(cx); }},
        {"team", "团队与权限", "团队", 0, {}, views::team::makeTeamView},
        {"changelog", "更新日志", "关于", 0, {}, views::changelog::makeChangelogView},
        {"landing", "主页", "关于", 0, {}, nullptr},
    };
    return table;
}

}  // namespace qelvo::shell
