#pragma once
// Each team has one current subtitle document: the editor, the player, the
// preview and the translation view show the active team's. The documents sit
// in `AppState::subtitles`, at most one per team, keyed by their `teamId`.

#include <string_view>

#include "records/records.h"

namespace qelvo::state {

// The document of team `teamId`; null when the team has none.
const SubtitleDoc* teamDocument(const AppState& state, std::string_view teamId);

// The document of the active team (the built-in team while none is active).
const SubtitleDoc* activeDocument(const AppState& state);
// The same as a shared record, for holding it beyond the state it came from
// (the same pointer until the document is replaced); null when there is none.
Shared<SubtitleDoc> activeDocumentRow(const AppState& state);

// `documents` with `doc` as the document of its team (`doc.teamId`, which
// must be set): that team's document replaced, or added when it had none.
// Every other document keeps its pointer.
SharedList<SubtitleDoc> withTeamDocument(SharedList<SubtitleDoc> documents, SubtitleDoc doc);

}  // namespace qelvo::state
