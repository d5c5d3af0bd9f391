#include "shell/product_views.h"

#include "auth/team_view.h"
#include "shell/changelog_view.h"
#include "views/editor/editor_view.h"

namespace qelvo::shell {

std::unique_ptr<ui::View> makeProductView(std::string_view key, ui::ViewContext& cx) {
    if (key == "team") return auth::makeTeamView(cx);
    if (key == "changelog") return makeChangelogView(cx);
    if (key == "subtitle") return editor::makeEditorView(cx);
    return nullptr;
}

}  // namespace qelvo::shell
