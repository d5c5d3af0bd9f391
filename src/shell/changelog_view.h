#pragma once
// The changelog: the built-in release notes, newest first, under the
// version of the running build. It needs no right and changes nothing.

#include "release_notes.h"
#include "ui/view.h"

#include <memory>

namespace qelvo::shell {

inline constexpr const char* appVersion = QELVO_VERSION;

std::unique_ptr<ui::View> makeChangelogView(ui::ViewContext& cx);

// The view's tree for any list of notes: the view shows releaseNotes().
ui::NodePtr renderChangelog(const std::vector<ReleaseNote>& notes);

}  // namespace qelvo::shell
