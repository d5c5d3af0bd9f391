/*
 * Looks up, by a linear scan on `teamId`, the subtitle document of one team and swaps or appends
 * it. Both active-document lookups share the team stamp, so with no active team they search for
 * the built-in one.
 */
#include "team_document.h"

#include <cassert>
#include <optional>

#include "team.h"

namespace qelvo::state {

namespace {

// A document whose `teamId` is unset matches no id, not even an empty one.
std::optional<std::size_t> indexOfTeam(const SharedList<SubtitleDoc>& documents, std::string_view teamId) {
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (documents[i].teamId == teamId) return i;
    return std::nullopt;
}

}  // namespace

const SubtitleDoc* teamDocument(const AppState& state, std::string_view teamId) {
    auto at = indexOfTeam(state.subtitles, teamId);
    return at ? &state.subtitles[*at] : nullptr;
}

const SubtitleDoc* activeDocument(const AppState& state) {
    return teamDocument(state, teamStamp(state.activeTeamId));
}

Shared<SubtitleDoc> activeDocumentRow(const AppState& state) {
    auto at = indexOfTeam(state.subtitles, teamStamp(state.activeTeamId));
    return at ? state.subtitles.row(*at) : nullptr;
}

SharedList<SubtitleDoc> withTeamDocument(SharedList<SubtitleDoc> documents, SubtitleDoc doc) {
    // The lookup below dereferences `teamId`, so it has to be set by then.
    assert(doc.teamId);
    if (auto at = indexOfTeam(documents, *doc.teamId))
        documents.set(*at, std::move(doc));
    else
        documents.push_back(std::move(doc));
    return documents;
}

}  // namespace qelvo::state
