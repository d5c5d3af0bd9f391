/*
 * Turns the draft into a job value on demand and moves the entry row's content into the track
 * list, working on plain data without touching a view or the store.
 */
#include "mux_draft.h"

#include "records/ids.h"

namespace qelvo::views::mux {

namespace {

std::optional<std::string> unlessEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

state::MuxJob jobBeingDefined(const MuxDraft& draft) {
    return {.id = "draft",
            .name = draft.name,
            .output = draft.output,
            .tracks = draft.tracks,
            .chapters = unlessEmpty(draft.chapters),
            .title = unlessEmpty(draft.title),
            .teamId = std::nullopt};
}

void addTrack(MuxDraft& draft) {
    if (!draft.entry.path.empty()) {
        // The new id goes on this copy, so the entry row keeps its own empty id.
        state::MuxTrack track = draft.entry;
        track.id = state::newId("tk");
        draft.tracks.push_back(std::move(track));
    }
    draft.entry.path.clear();
}

}  // namespace qelvo::views::mux
