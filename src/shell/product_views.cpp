#include "shell/product_views.h"

#include "auth/team_view.h"
#include "shell/changelog_view.h"
#include "views/editor/editor_view.h"
#include "views/encode/encode_view.h"
#include "views/mux/mux_view.h"
#include "views/pipeline/dashboard.h"
#include "views/qc/qc_view.h"
#include "views/source/source_view.h"
#include "views/translation/translation_view.h"

namespace qelvo::shell {

std::unique_ptr<ui::View> makeProductView(std::string_view key, ui::ViewContext& cx) {
    if (key == "team") return auth::makeTeamView(cx);
    if (key == "changelog") return makeChangelogView(cx);
    if (key == "dashboard") return views::pipeline::makeDashboard(cx);
    if (key == "qc") return views::qc::makeQcView(cx);
    if (key == "translation") return views::translation::makeTranslationView(cx);
    if (key == "encode") return views::encode::makeEncodeView(cx);
    if (key == "source") return views::source::makeSourceView(cx);
    if (key == "mux") return views::mux::makeMuxView(cx);
    if (key == "subtitle") return views::editor::makeEditorView(cx);
    return nullptr;
}

}  // namespace qelvo::shell
