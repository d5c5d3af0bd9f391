// The store's operations on encode presets, disc-ripping jobs and mux jobs.
#include "list_edits.h"
#include "records/ids.h"
#include "store.h"
#include "team.h"

namespace qelvo::state {

// Puts the preset in the place of the one with the same id, or at the end when there is none. No
// id is made here, so the caller must supply it. A replaced preset also takes the stamp of the
// currently active team.
void Store::upsertPreset(EncodePreset preset) {
    set([preset = std::move(preset)](const AppState& s) {
        EncodePreset stamped = preset;
        stamped.teamId = teamStamp(s.activeTeamId);
        SharedList<EncodePreset> presets = s.presets;
        if (auto at = indexOfId(presets, stamped.id))
            presets.set(*at, std::move(stamped));
        else
            presets.push_back(std::move(stamped));
        StatePatch p;
        p.presets = std::move(presets);
        return p;
    });
}

// The id is captured by value because the operation may wait in the queue after the caller's
// string is gone.
void Store::delPreset(const std::string& presetId) {
    set([=](const AppState& s) {
        StatePatch p;
        p.presets = without(s.presets, presetId);
        return p;
    });
}

// The caller's id, done flag, creation time and team are overwritten; the other fields are kept.
// The time is read when the operation runs, which may be later than the call if it was queued.
void Store::addSourceJob(SourceJob job) {
    set([this, job = std::move(job)](const AppState& s) {
        SourceJob added = job;
        added.id = newId("sj");
        added.done = false;
        added.createdAt = clock_();
        added.teamId = teamStamp(s.activeTeamId);
        StatePatch p;
        p.sourceJobs = appended(s.sourceJobs, std::move(added));
        return p;
    });
}

// Flips the value found when the operation runs, so two queued toggles cancel out.
void Store::toggleSourceJob(const std::string& jobId) {
    set([=](const AppState& s) {
        StatePatch p;
        p.sourceJobs = changed(s.sourceJobs, jobId, [](SourceJob& job) { job.done = !job.done; });
        return p;
    });
}

void Store::updateSourceJob(const std::string& jobId, SourceJobChanges changes) {
    set([=](const AppState& s) {
        StatePatch p;
        p.sourceJobs = changed(s.sourceJobs, jobId, [&](SourceJob& job) { merge(job, changes); });
        return p;
    });
}

void Store::delSourceJob(const std::string& jobId) {
    set([=](const AppState& s) {
        StatePatch p;
        p.sourceJobs = without(s.sourceJobs, jobId);
        return p;
    });
}

void Store::addMuxJob(MuxJob job) {
    set([job = std::move(job)](const AppState& s) {
        MuxJob added = job;
        // An id set by the caller is replaced, so adding the same job twice gives two entries.
        added.id = newId("mj");
        added.teamId = teamStamp(s.activeTeamId);
        StatePatch p;
        p.muxJobs = appended(s.muxJobs, std::move(added));
        return p;
    });
}

void Store::delMuxJob(const std::string& jobId) {
    set([=](const AppState& s) {
        StatePatch p;
        p.muxJobs = without(s.muxJobs, jobId);
        return p;
    });
}

}  // namespace qelvo::state
