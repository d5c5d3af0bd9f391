#pragma once
// Panel "字幕预览样式": how the line overlay on the video looks. The fonts
// offered are the ones the page measured as installed when the view opened.

#include "editor_document.h"
#include "preview_fonts.h"

#include <vector>

namespace qelvo::views::editor {

class PreviewPanel {
public:
    explicit PreviewPanel(EditorDocument& document) : document_(document), detected_(detectedFonts({})) {}

    ui::NodePtr render(const state::SubtitleDoc& doc);
    // The fonts found so far: the interface's font until the page answers.
    const std::vector<PreviewFont>& detected() const { return detected_; }

private:
    EditorDocument& document_;
    std::vector<PreviewFont> detected_;
};

}  // namespace qelvo::views::editor
