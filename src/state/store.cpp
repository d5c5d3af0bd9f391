#include "store.h"

include "records/ids.h"
#include "lib/subtitle/read_text.h"
#include "seed.h"
#include "team.h"

#include <algorithm>
#include <stdexcept>

    namespace qelvo::state {

    namespace {

    // A copy of `list` in which `change` has been applied to the records with `id`.
    template <class T, class Change>
    Shared<std::vector<T>> changed(const Shared<std::vector<T>>& list, const std::string& id, Change change) {
        std::vector<T> copy = *list;
        for (auto& record : copy) {
            if (record.id == id) change(record);
        }
        return share(std::move(copy));
    }

    template <class T>
    Shared<std::vector<T>> without(const Shared<std::vector<T>>& list, const std::string& id) {
        std::vector<T> copy;
        copy.reserve(list->size());
        std::copy_if(list->begin(), list->end(), std::back_inserter(copy),
                     [&](const T& record) { return record.id != id; });
        return share(std::move(copy));
    }

    template <class T>
    Shared<std::vector<T>> appended(const Shared<std::vector<T>>& list, T record) {
        std::vector<T> copy = *list;
        copy.push_back(std::move(record));
        return share(std::move(copy));
    }

    }  // namespace

    Store::Store(Clock clock) : clock_(std::move(clock)), state_(buildSeed(clock_())) {}

    void Store::set(StatePatch patch) {
        set([patch = std::move(patch)](const AppState&) { return patch; });
    }

    void Store::set(Operation operation) {
        queue_.push_back(std::move(operation));
        if (!applying_) drain();
    }

    void Store::drain() {
        applying_ = true;
        while (!queue_.empty()) {
            Operation operation = std::move(queue_.front());
            queue_.pop_front();
            try {
                commit(applyPatch(state_, operation(state_)));
            } catch (...) {
                // A throwing operation or observer must not leave the store stuck.
                queue_.clear();
                applying_ = false;
                throw;
            }
        }
        applying_ = false;
    }

    void Store::commit(AppState next) {
        state_ = std::move(next);
        if (ready_ && saver_) saver_(state_);
        // Copy, so an observer may unsubscribe itself or others while told.
        auto observers = observers_;
        for (auto& [id, observer] : observers) {
            if (observers_.count(id)) observer(state_);
        }
    }

    int Store::subscribe(Observer observer) {
        observers_.emplace(nextObserver_, std::move(observer));
        return nextObserver_++;
    }

    void Store::unsubscribe(int id) { observers_.erase(id); }

    void Store::setSaver(Saver saver) { saver_ = std::move(saver); }

    void Store::finishLoad(std::optional<AppState> loaded) {
        if (ready_) return;
        ready_ = true;
        if (loaded) {
            set(wholeState(std::move(*loaded)));
        } else {
            // Nothing stored or nothing readable: the current state is saved as it is.
            set(StatePatch{});
        }
    }

    void Store::addProject(std::string name, std::string type) {
        set([this, name = std::move(name), type = std::move(type)](const AppState& s) {
            Project project = buildProject(name, type, 1, clock_());
            project.teamId = teamStamp(s.activeTeamId);
            StatePatch p;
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

    void Store::setSubtitle(SubtitleDoc doc) {
        StatePatch p;
        p.subtitle = share(std::move(doc));
        set(std::move(p));
    }

    void Store::importSubtitleText(std::string_view text, std::string name) {
        set([text = std::string(text), name = std::move(name)](const AppState& s) {
            std::string stamp = teamStamp(s.activeTeamId);
            SubtitleDoc doc = subtitle::readSubtitleText(text, name);
            // Only an SRT document carries the team it was imported for.
            if (doc.format == "srt") doc.teamId = stamp;
            std::vector<Segment> segments;
            segments.reserve(doc.events.size());
            for (std::size_t i = 0; i < doc.events.size(); ++i) {
                segments.push_back({newId("seg"), static_cast<int>(i), doc.events[i].text, "", "untranslated",
                                    std::nullopt, stamp});
            }
            StatePatch p;
            p.subtitle = share(std::move(doc));
            p.segments = share(std::move(segments));
            return p;
        });
    }

    void Store::updateSegment(const std::string& segmentId, SegmentChanges changes) {
        set([=](const AppState& s) {
            StatePatch p;
            p.segments = changed(s.segments, segmentId, [&](Segment& seg) { merge(seg, changes); });
            return p;
        });
    }

    void Store::addGlossary(std::string src, std::string dst, std::string note) {
        set([=](const AppState& s) {
            StatePatch p;
            p.glossary =
                appended(s.glossary, GlossaryEntry{newId("g"), src, dst, note, teamStamp(s.activeTeamId)});
            return p;
        });
    }

    void Store::delGlossary(const std::string& entryId) {
        set([=](const AppState& s) {
            StatePatch p;
            p.glossary = without(s.glossary, entryId);
            return p;
        });
    }

    void Store::upsertPreset(EncodePreset preset) {
        set([preset = std::move(preset)](const AppState& s) {
            EncodePreset stamped = preset;
            stamped.teamId = teamStamp(s.activeTeamId);
            std::vector<EncodePreset> list = *s.presets;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const EncodePreset& p) { return p.id == stamped.id; });
            if (it != list.end()) {
                *it = std::move(stamped);
            } else {
                list.push_back(std::move(stamped));
            }
            StatePatch p;
            p.presets = share(std::move(list));
            return p;
        });
    }

    void Store::delPreset(const std::string& presetId) {
        set([=](const AppState& s) {
            StatePatch p;
            p.presets = without(s.presets, presetId);
            return p;
        });
    }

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

    void Store::updateQC(const std::string& itemId, QcChanges changes) {
        set([=](const AppState& s) {
            StatePatch p;
            p.qc = changed(s.qc, itemId, [&](QcItem& item) { merge(item, changes); });
            return p;
        });
    }

    void Store::setActiveTeam(std::optional<std::string> teamId) {
        StatePatch p;
        p.activeTeamId = std::move(teamId);
        set(std::move(p));
    }

    void Store::setEditorLayout(std::string layout) {
        StatePatch p;
        p.editorLayout = std::move(layout);
        set(std::move(p));
    }

    void Store::resetAll() {
        set([this](const AppState&) { return wholeState(buildSeed(clock_())); });
    }

    Store& useStore(Store * store) {
        if (!store) throw std::logic_error("Store not ready");
        return *store;
    }

}  // namespace qelvo::state
