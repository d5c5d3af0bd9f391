// The store's operations on projects, their episodes' stage roles and the QC checklist.
#include "list_edits.h"
#include "seed.h"
#include "store.h"
#include "team.h"

namespace qelvo::state {

void Store::addProject(std::string name, std::string type) {
    set([this, name = std::move(name), type = std::move(type)](const AppState& s) {
        // A new project starts with one episode, "EP01". It is added and made active in one patch,
        // so observers never see it listed but not yet active.
        Project project = buildProject(name, type, 1, clock_());
        project.teamId = teamStamp(s.activeTeamId);
        StatePatch p;
        // Copied before the next line moves the project.
        p.activeProjectId = project.id;
        p.projects = appended(s.projects, std::move(project));
        return p;
    });
}

void Store::setActiveProject(std::string projectId) {
    StatePatch p;
    p.activeProjectId = std::move(projectId);
    set(std::move(p));
}

void Store::setEpisodeRole(const std::string& episodeId, const std::string& stageKey,
                           StageRoleChanges changes) {
    set([=](const AppState& s) {
        StatePatch p;
        // Only the active project is searched, so an episode id from another project changes
        // nothing. Which project is active is decided when the operation runs: a setActiveProject
        // queued earlier already counts.
        p.projects = changed(s.projects, s.activeProjectId, [&](Project& project) {
            for (auto& episode : project.episodes) {
                if (episode.id != episodeId) continue;
                for (auto& role : episode.roles) {
                    if (role.key == stageKey) merge(role, changes);
                }
            }
        });
        return p;
    });
}

void Store::updateQC(const std::string& itemId, QcChanges changes) {
    set([=](const AppState& s) {
        StatePatch p;
        p.qc = changed(s.qc, itemId, [&](QcItem& item) { merge(item, changes); });
        return p;
    });
}

}  // namespace qelvo::state
