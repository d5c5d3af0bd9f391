#pragma once
// The subtitle editor's document operations and the passing state its
// panels share (selected line, play head). Every change builds the document
// anew from the store's current one with one field replaced and hands it to
// `setSubtitle`; every changing operation checks the edit right itself, since
// a disabled control is no guarantee.

#include "records/records.h"
#include "ui/view.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::views::editor {

class EditorDocument {
public:
    explicit EditorDocument(ui::ViewContext& cx) : cx_(cx) {}

    // The active team's document; null when that team has none.
    const state::SubtitleDoc* doc() const;
    // Whether the editor may change the document (the frame's edit right).
    bool editable() const;
    // The lines by start, sorted again only when the document's lines changed.
    const state::SharedList<state::SubtitleEvent>& linesByStart();

    // The line `id` takes the changes; nothing when it is gone.
    void updateLine(const std::string& id, const std::function<void(state::SubtitleEvent&)>& change);
    // Appends a line after the last in document order and selects it.
    void appendLine();
    // Appends an empty line from `start` to `end` and selects it.
    void appendLine(double start, double end);
    void deleteLine(const std::string& id);
    void updateStyle(std::size_t index, const std::function<void(state::SubStyle&)>& change);
    // The preview style (the defaults when the document has none) takes the changes.
    void updatePreview(const std::function<void(state::PreviewStyle&)>& change);
    void shift(double amountMs);
    void scale(double factor);

    // A text that yields no lines replaces nothing and says so in a toast.
    void importText(std::string_view text, std::string name);
    void importSample();
    // Reads the file in `encoding` (detected when empty) and imports it under
    // its base name; a toast names the encoding, and an unreadable file gives an error toast.
    void importFile(const std::string& path, const std::string& encoding = {});
    // Reads the last imported file again in `encoding`; nothing when no file was imported.
    void rereadLastFile(const std::string& encoding);

    // The selection and the play head; the media tools read and move them too.
    const std::optional<std::string>& selected() const { return selected_; }
    void select(std::optional<std::string> id) { selected_ = std::move(id); }
    // Selects `id` and asks the line table to scroll its row into view.
    void selectAndReveal(std::string id) {
        selected_ = std::move(id);
        reveal_ = true;
    }
    // Whether the selection is to be scrolled into view; asking clears it.
    bool takeReveal() { return std::exchange(reveal_, false); }
    double playHead() const { return playHead_; }
    // Moves the play head; the player, when there is one, follows.
    void seek(double ms) {
        playHead_ = ms;
        if (onSeek_) onSeek_(ms);
    }
    // The player moved on its own: the play head follows it without seeking it.
    void follow(double ms) { playHead_ = ms; }
    void onSeek(std::function<void(double ms)> listener) { onSeek_ = std::move(listener); }

private:
    void appendLine(state::SubtitleEvent line);
    bool importRead(state::SubtitleDoc doc);
    void replace(const std::function<void(state::SubtitleDoc&)>& change);

    ui::ViewContext& cx_;
    // The document's lines as last sorted, and that sorting.
    state::SharedList<state::SubtitleEvent> events_, sorted_;
    std::optional<std::string> selected_;
    std::optional<std::string> lastFile_;
    bool reveal_ = false;
    double playHead_ = 0;
    std::function<void(double ms)> onSeek_;
};

}  // namespace qelvo::views::editor
