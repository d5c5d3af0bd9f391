#pragma once
// The subtitle editor, navigation key "subtitle".

#include "ui/view.h"

#include <memory>

namespace qelvo::views::editor {

std::unique_ptr<ui::View> makeEditorView(ui::ViewContext& cx);

}  // namespace qelvo::views::editor
