#pragma once
// The single holder of the application state. Every change goes through
// `set` or a named operation; each builds a new immutable snapshot that
// shares the top-level fields it did not replace, tells the observers, and
// (once the stored state has been loaded) hands the snapshot to the saver.
// UI thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include "changes.h"
#include "clock.h"
#include "patch.h"
#include "platform/observers.h"
#include "records/records.h"

namespace qelvo::state {

class Store {
public:
    using Operation = std::function<StatePatch(const AppState&)>;
    using Observer = platform::ObserverList<AppState>::Observer;
    using Saver = std::function<void(const AppState&)>;
    // Sees every change before it is saved and shown, and may add to the new
    // state: the sync engine writes the ops a change implies into it, so
    // that one save holds both. It returns false to make them later: the
    // change is then shown but not saved until a change it returns true for.
    using Recorder = std::function<bool(const AppState& before, AppState& next)>;

    explicit Store(Clock clock = nowMillis);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const AppState& state() const { return state_; }
    // True once the stored state has been loaded; only then are changes saved.
    bool ready() const { return ready_; }

    void set(StatePatch patch);
    void set(Operation operation);

    // Observers are told after every change, in subscription order, while
    // the handle lives.
    [[nodiscard]] platform::Subscription subscribe(Observer observer) {
        return observers_.add(std::move(observer));
    }

    // Receives every new state once ready, and the loaded state at once.
    void setSaver(Saver saver);
    void setRecorder(Recorder recorder);
    // Ends loading: the loaded state (when there is one) replaces the current
    // one, the store becomes ready, and the result is saved at once.
    void finishLoad(std::optional<AppState> loaded);

    // The operations, by domain: projects and QC (store_projects.cpp), the
    // subtitle, its translation and the term base (store_translation.cpp),
    // presets and jobs (store_jobs.cpp), the workspace (store.cpp). Each
    // replaces only the records it changes; the others keep their pointers.
    void addProject(std::string name, std::string type);
    void setActiveProject(std::string projectId);
    void setEpisodeRole(const std::string& episodeId, const std::string& stageKey, StageRoleChanges changes);
    void setSubtitle(SubtitleDoc doc);
    void importSubtitleText(std::string_view text, std::string name);
    // The import of a document already read (`importSubtitleText` reads one and calls this).
    void importSubtitle(SubtitleDoc doc);
    void updateSegment(const std::string& segmentId, SegmentChanges changes);
    void addGlossary(std::string src, std::string dst, std::string note);
    void delGlossary(const std::string& entryId);
    void upsertPreset(EncodePreset preset);
    void delPreset(const std::string& presetId);
    void addSourceJob(SourceJob job);
    void toggleSourceJob(const std::string& jobId);
    void updateSourceJob(const std::string& jobId, SourceJobChanges changes);
    void delSourceJob(const std::string& jobId);
    void addMuxJob(MuxJob job);
    void delMuxJob(const std::string& jobId);
    void updateQC(const std::string& itemId, QcChanges changes);
    void setActiveTeam(std::optional<std::string> teamId);
    void setEditorLayout(std::string layout);

private:
    void drain();
    void commit(AppState next);

    Clock clock_;
    AppState state_;
    bool ready_ = false;
    Saver saver_;
    Recorder recorder_;
    bool unrecorded_ = false;  // the state holds changes without their ops: not saved yet
    platform::ObserverList<AppState> observers_;
    // Changes requested while one is being applied (by an observer, say)
    // wait here, so each sees the state left by the one before it.
    std::deque<Operation> queue_;
    bool applying_ = false;
};

// The store of the window, for code that may run outside it: a missing store
// is a programming error, raised as "Store not ready".
Store& useStore(Store* store);

}  // namespace qelvo::state
