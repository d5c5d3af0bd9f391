#pragma once
// The changelog: the built-in release notes, newest first, under the
// version of the running build. It needs no right and changes nothing.

#include "ui/view.h"
#include "views/changelog/release_notes.h"

#include <memory>

namespace qelvo::views::changelog {

inline constexpr const char* appVersion = QELVO_VERSION;

std::unique_ptr<ui::View> makeChangelogView(ui::ViewContext& cx);

// The view's tree for any list of notes: the view shows releaseNotes().
ui::NodePtr renderChangelog(const std::vector<ReleaseNote>& notes);

}  // namespace qelvo::views::changelog
