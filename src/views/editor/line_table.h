#pragma once
// Panel "字幕条目": the document's lines by start on the kit's long list,
// each with its time-code fields, duration, style choice, text box, warning
// and delete button. A row renders again only when its line, its position or
// what it shows of the view (selection, a time code being typed) changed.

#include "editor_document.h"
#include "ui/kit/virtual_list.h"
#include "ui/view.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::editor {

class LineTable {
public:
    LineTable(EditorDocument& document, ui::Runtime& runtime);

    ui::NodePtr render(const state::SubtitleDoc& doc);

private:
    using Lines = state::SharedList<state::SubtitleEvent>;
    using List = ui::kit::VirtualList<Lines>;
    enum class Edge { Start, End };

    ui::NodePtr row(const state::SubtitleEvent& line, std::size_t index, const List::Actions& act);
    ui::NodePtr timeField(const state::SubtitleEvent& line, Edge edge, const List::Actions& act);
    void typeTime(const state::SubtitleEvent& line, Edge edge, const std::string& text);
    void endTyping(const std::string& id, Edge edge);
    void refreshWhenChanged();

    EditorDocument& document_;
    ui::Runtime& runtime_;
    // Texts of time-code fields being typed, by line id and edge, until the field is left.
    std::map<std::pair<std::string, Edge>, std::string> typing_;
    // What every row shows beside its line, as last rendered.
    struct RowContext {
        bool editable = false;
        bool ass = false;
        std::vector<std::string> styleNames;
        bool operator==(const RowContext&) const = default;
    } context_;
    std::optional<std::string> shownSelection_;
    List list_;
};

}  // namespace qelvo::views::editor
