/*
 * Pure functions behind the translation view: they derive statuses, filtered lists, counts and
 * placeholder text from their arguments and change no stored state.
 */
#include "translation_rules.h"

#include "state/team.h"

namespace qelvo::views::translation {

std::string statusAfterEdit(const std::string& status, const std::string& target) {
    // Tested first, so emptying a line turns even "reviewed" into "untranslated", while a
    // non-empty edit of a "reviewed" line leaves it "reviewed".
    if (target.empty()) return "untranslated";
    if (status == "untranslated") return "translating";
    return status;
}

state::SharedList<state::Segment> visibleSegments(const state::SharedList<state::Segment>& segments,
                                                  const std::optional<std::string>& activeTeamId) {
    auto mine = segments;
    mine.eraseIf([&](const state::Segment& s) { return !state::inTeam(s, activeTeamId); });
    return mine;
}

StatusCounts countStatuses(const state::SharedList<state::Segment>& segments) {
    StatusCounts counts{};
    // A status that is not in segmentStatuses adds to no counter, so the sum can be below the
    // list's size.
    for (const auto& segment : segments)
        for (std::size_t i = 0; i < segmentStatuses.size(); ++i)
            if (segment.status == segmentStatuses[i].status) ++counts[i];
    return counts;
}

std::string mockMT(std::string_view source, const state::SharedList<state::GlossaryEntry>& glossary,
                   const std::optional<std::string>& activeTeamId) {
    for (const auto& entry : glossary) {
        // An empty term would "occur" everywhere and only prepend its translation.
        if (entry.src.empty() || !state::inTeam(entry, activeTeamId)) continue;
        // Glossary order decides, not position in the source: for "abab", with b→X listed before
        // a→Y, the result is "aXab".
        auto at = source.find(entry.src);
        if (at == std::string_view::npos) continue;
        std::string out(source);
        return out.replace(at, entry.src.size(), entry.dst);
    }
    return "[MT] " + std::string(source);
}

}  // namespace qelvo::views::translation
