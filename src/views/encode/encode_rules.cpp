/*
 * Decides under which id and team a preset is stored, whether it may be deleted, and how typed
 * text becomes a number. Both preset rules share one test for ids that another team holds.
 */
#include "encode_rules.h"

#include "lib/text/trim.h"
#include "records/ids.h"
#include "state/team.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qelvo::views::encode {

namespace {

bool anyOtherTeamHolds(const state::SharedList<state::EncodePreset>& stored, const std::string& id,
                       const std::optional<std::string>& activeTeamId) {
    return std::any_of(stored.begin(), stored.end(), [&](const state::EncodePreset& p) {
        return p.id == id && !state::inTeam(p, activeTeamId);
    });
}

}  // namespace

state::EncodePreset presetToSave(state::EncodePreset working,
                                 const state::SharedList<state::EncodePreset>& stored,
                                 const std::optional<std::string>& activeTeamId) {
    const bool ours = !working.teamId || working.teamId == activeTeamId;
    // Ownership has to be settled before teamId is overwritten on the next line; after that the
    // copy's former team is lost.
    if (!ours || anyOtherTeamHolds(stored, working.id, activeTeamId)) working.id = state::newId("preset");
    working.teamId = state::teamStamp(activeTeamId);
    return working;
}

bool presetDeletable(const state::SharedList<state::EncodePreset>& stored, const std::string& id,
                     const std::optional<std::string>& activeTeamId) {
    return state::indexOfId(stored, id) && !anyOtherTeamHolds(stored, id, activeTeamId);
}

std::optional<double> typedNumber(std::string_view text) {
    text = text::trim(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12abc" gives nothing. std::from_chars also reads "inf"
    // and "nan", which the finite test turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace qelvo::views::encode
