#pragma once
// Panel "ASS 样式（Style）": one row of fields per named style of an ASS
// document; each edit replaces that style, by position, with one field changed.

#include "editor_document.h"

namespace qelvo::views::editor {

ui::NodePtr stylesPanel(const state::SubtitleDoc& doc, EditorDocument& document);

}  // namespace qelvo::views::editor
