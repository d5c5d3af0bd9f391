// The store's operations on the subtitle document, its translation segments
// and the term base.
#include "lib/subtitle/read_text.h"
#include "list_edits.h"
#include "records/ids.h"
#include "store.h"
#include "team.h"
#include "team_document.h"

namespace qelvo::state {

void Store::setSubtitle(SubtitleDoc doc) {
    set([doc = std::move(doc)](const AppState& s) mutable {
        doc.teamId = teamStamp(s.activeTeamId);
        // A document without an id takes over that of the active document, so an edit keeps its
        // identity; a new id is made only when there is none.
        if (doc.id.empty()) {
            const SubtitleDoc* current = activeDocument(s);
            doc.id = current ? current->id : newId("doc");
        }
        StatePatch p;
        // The captured document can be moved out because drain runs each operation once.
        p.subtitles = withTeamDocument(s.subtitles, std::move(doc));
        return p;
    });
}

void Store::importSubtitleText(std::string_view text, std::string name) {
    // The text is read now and not in the queued operation, since the view may no longer be valid
    // by the time that runs.
    importSubtitle(subtitle::readSubtitleText(text, name));
}

void Store::importSubtitle(SubtitleDoc read) {
    set([doc = std::move(read)](const AppState& s) mutable {
        std::string stamp = teamStamp(s.activeTeamId);
        // An import is a new document even if it came with an id, unlike in setSubtitle.
        doc.id = newId("doc");
        doc.teamId = stamp;
        std::vector<Segment> segments;
        segments.reserve(doc.events.size());
        // Comment lines are notes, not dialogue: they get no segment.
        for (const auto& e : doc.events) {
            // An event without the comment flag counts as dialogue.
            if (e.comment.value_or(false)) continue;
            // The index counts segments, not events: dialogue, comment, dialogue gives 0 and 1.
            segments.push_back({newId("seg"), static_cast<int>(segments.size()), e.text, "", "untranslated",
                                std::nullopt, stamp});
        }
        // The other teams' segments belong to their own documents.
        SharedList<Segment> kept = s.segments;
        // The active team's old segments go, because the imported ones replace them.
        kept.eraseIf([&](const Segment& seg) { return seg.teamId == stamp; });
        StatePatch p;
        p.subtitles = withTeamDocument(s.subtitles, std::move(doc));
        p.segments = joined(std::move(kept), SharedList(std::move(segments)));
        return p;
    });
}

void Store::updateSegment(const std::string& segmentId, SegmentChanges changes) {
    set([=](const AppState& s) {
        StatePatch p;
        p.segments = changed(s.segments, segmentId, [&](Segment& seg) { merge(seg, changes); });
        return p;
    });
}

void Store::addGlossary(std::string src, std::string dst, std::string note) {
    set([=](const AppState& s) {
        StatePatch p;
        // No existing entry is looked up, so the same term added twice gives two entries, which
        // delGlossary tells apart by id.
        p.glossary =
            appended(s.glossary, GlossaryEntry{newId("g"), src, dst, note, teamStamp(s.activeTeamId)});
        return p;
    });
}

void Store::delGlossary(const std::string& entryId) {
    set([=](const AppState& s) {
        StatePatch p;
        p.glossary = without(s.glossary, entryId);
        return p;
    });
}

}  // namespace qelvo::state
