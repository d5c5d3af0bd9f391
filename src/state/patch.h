#pragma once
// A partial AppState: the top-level fields a change replaces. A null shared
// field or an empty optional leaves that field as it is.

include "records/records.h"
#include <optional>
#include <string>

    namespace qelvo::state {

    struct StatePatch {
        Shared<std::vector<Project>> projects{};
        std::optional<std::string> activeProjectId{};
        Shared<SubtitleDoc> subtitle{};
        Shared<std::vector<GlossaryEntry>> glossary{};
        Shared<std::vector<Segment>> segments{};
        Shared<std::vector<EncodePreset>> presets{};
        Shared<std::vector<SourceJob>> sourceJobs{};
        Shared<std::vector<MuxJob>> muxJobs{};
        Shared<std::vector<QcItem>> qc{};
        std::optional<std::string> activeView{};
        std::optional<std::optional<std::string>> activeTeamId{};  // inner nullopt: no active team
        std::optional<std::string> editorLayout{};
    };

    // `state` with every field present in `patch` replaced; the rest is shared.
    AppState applyPatch(AppState state, StatePatch patch);

    // Every field of `state`, as a patch: replacing all of a state.
    StatePatch wholeState(AppState state);

}  // namespace qelvo::state
