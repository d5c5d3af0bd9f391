/*
 * Carries out the editor's changes to the active team's subtitle document. Edits pass through
 * `replace`, which checks the right, copies the store's current document, lets a callback change
 * the copy and hands it back to the store. Imports take another path: the text is decoded where it
 * comes from a file, parsed, and given to the store only if it holds lines. The selection lives
 * here and not in the document, so operations that add or remove lines adjust it themselves.
 */
#include "editor_document.h"

#include "editor_rules.h"
#include "lib/subtitle/decode.h"
#include "lib/subtitle/read_text.h"
#include "lib/subtitle/timing.h"
#include "preview_style.h"
#include "state/seed.h"
#include "state/store.h"
#include "state/team_document.h"
#include "ui/kit/toasts.h"

#include <fstream>
#include <sstream>

namespace qelvo::views::editor {

const state::SubtitleDoc* EditorDocument::doc() const { return state::activeDocument(cx_.store.state()); }

bool EditorDocument::editable() const { return cx_.editable(); }

const state::SharedList<state::SubtitleEvent>& EditorDocument::linesByStart() {
    const auto* current = doc();
    // Static, so the returned reference stays valid when there is no document.
    static const state::SharedList<state::SubtitleEvent> none;
    if (!current) return none;
    if (!current->events.sameAs(events_)) {
        // The old lines and their sorting must go in together, so `events_` is replaced only
        // afterwards. Replaced first, the new list would be compared with itself and the stale
        // sorting kept.
        sorted_ = sortedLines(current->events, events_, sorted_);
        events_ = current->events;
    }
    return sorted_;
}

void EditorDocument::replace(const std::function<void(state::SubtitleDoc&)>& change) {
    if (!editable() || !doc()) return;
    // The callback works on this copy; the store sees nothing until `setSubtitle`.
    state::SubtitleDoc next = *doc();
    change(next);
    cx_.store.setSubtitle(std::move(next));
}

void EditorDocument::updateLine(const std::string& id,
                                const std::function<void(state::SubtitleEvent&)>& change) {
    if (!doc()) return;
    // The index is looked up in the same document `replace` is about to copy, so it still fits
    // there.
    auto at = state::indexOfId(doc()->events, id);
    if (!at) return;
    replace([&](state::SubtitleDoc& d) { d.events.update(*at, change); });
}

void EditorDocument::appendLine() {
    if (!editable() || !doc()) return;
    appendLine(newLine(*doc()));
}

void EditorDocument::appendLine(double start, double end) {
    if (!editable() || !doc()) return;
    state::SubtitleEvent line = newLine(*doc());
    line.start = start;
    line.end = end;
    appendLine(std::move(line));
}

// Selects the new id even when `replace` does nothing, so both public overloads check the right
// and the document first.
void EditorDocument::appendLine(state::SubtitleEvent line) {
    // Copied before the line is moved into the document.
    std::string id = line.id;
    replace([&](state::SubtitleDoc& d) { d.events.push_back(std::move(line)); });
    selected_ = std::move(id);
}

void EditorDocument::deleteLine(const std::string& id) {
    if (!editable() || !doc()) return;
    auto at = state::indexOfId(doc()->events, id);
    if (!at) return;
    replace([&](state::SubtitleDoc& d) { d.events.erase(*at); });
    if (selected_ == id) selected_.reset();
}

void EditorDocument::updateStyle(std::size_t index, const std::function<void(state::SubStyle&)>& change) {
    // The index is checked here because the callback uses it unchecked.
    if (!doc() || index >= doc()->styles.size()) return;
    replace([&](state::SubtitleDoc& d) { change(d.styles[index]); });
}

void EditorDocument::updatePreview(const std::function<void(state::PreviewStyle&)>& change) {
    replace([&](state::SubtitleDoc& d) { d.previewStyle = changedPreview(d.previewStyle, change); });
}

void EditorDocument::shift(double amountMs) {
    replace([&](state::SubtitleDoc& d) { d.events = subtitle::shiftEvents(d.events, amountMs); });
}

void EditorDocument::scale(double factor) {
    if (!acceptedScaleFactor(factor)) return;
    replace([&](state::SubtitleDoc& d) { d.events = subtitle::scaleEvents(d.events, factor); });
}

bool EditorDocument::importRead(state::SubtitleDoc doc) {
    if (doc.events.empty()) {
        cx_.toasts.showToast("无法导入", ui::kit::ToastKind::Err, "没有可识别的字幕行");
        return false;
    }
    cx_.store.importSubtitle(std::move(doc));
    return true;
}

void EditorDocument::importText(std::string_view text, std::string name) {
    if (!editable()) return;
    importRead(subtitle::readSubtitleText(text, name));
}

void EditorDocument::importSample() { importText(state::sampleSrtText(), "sample.srt"); }

void EditorDocument::importFile(const std::string& path, const std::string& encoding) {
    if (!editable()) return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Without a slash `find_last_of` gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (!in) {
        cx_.toasts.showToast("读取失败", ui::kit::ToastKind::Err, name + " 无法读取");
        return;
    }
    // Remembered before parsing, so a file that gave no lines in one encoding can still be read
    // again in another.
    lastFile_ = path;
    subtitle::DecodedText decoded = subtitle::decodeSubtitleFile(bytes.str(), encoding);
    state::SubtitleDoc doc = subtitle::readSubtitleText(decoded.text, name);
    // Counted now, since the document is moved away on the next line.
    std::size_t lines = doc.events.size();
    if (importRead(std::move(doc)))
        cx_.toasts.showToast("已导入 " + name, ui::kit::ToastKind::Ok,
                             std::to_string(lines) + " 条 · 编码 " + std::string(decoded.encoding));
}

void EditorDocument::rereadLastFile(const std::string& encoding) {
    if (lastFile_) importFile(*lastFile_, encoding);
}

}  // namespace qelvo::views::editor
