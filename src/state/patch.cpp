#include "patch.h"

namespace qelvo::state {

namespace {

template <class T>
void take(T& field, std::optional<T>& value) {
    if (value) field = std::move(*value);
}

template <class T>
void take(Shared<T>& field, Shared<T>& value) {
    if (value) field = std::move(value);
}

}  // namespace

AppState applyPatch(AppState state, StatePatch patch) {
    take(state.projects, patch.projects);
    take(state.activeProjectId, patch.activeProjectId);
    take(state.subtitle, patch.subtitle);
    take(state.glossary, patch.glossary);
    take(state.segments, patch.segments);
    take(state.presets, patch.presets);
    take(state.sourceJobs, patch.sourceJobs);
    take(state.muxJobs, patch.muxJobs);
    take(state.qc, patch.qc);
    take(state.activeView, patch.activeView);
    take(state.activeTeamId, patch.activeTeamId);
    take(state.editorLayout, patch.editorLayout);
    return state;
}

StatePatch wholeState(AppState s) {
    StatePatch p;
    p.projects = std::move(s.projects);
    p.activeProjectId = std::move(s.activeProjectId);
    p.subtitle = std::move(s.subtitle);
    p.glossary = std::move(s.glossary);
    p.segments = std::move(s.segments);
    p.presets = std::move(s.presets);
    p.sourceJobs = std::move(s.sourceJobs);
    p.muxJobs = std::move(s.muxJobs);
    p.qc = std::move(s.qc);
    p.activeView = std::move(s.activeView);
    p.activeTeamId = std::move(s.activeTeamId);
    p.editorLayout = std::move(s.editorLayout);
    return p;
}

}  // namespace qelvo::state
