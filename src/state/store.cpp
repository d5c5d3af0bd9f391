/*
 * Turns each change into an operation on one queue, which drain empties in order. An operation
 * reads the current state and returns a patch; commit passes the patched state to the recorder,
 * the saver and the observers, in that order. A set made during this only joins the queue and
 * returns before its change is applied.
 */
#include "store.h"

#include "seed.h"

#include <stdexcept>

namespace qelvo::state {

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
    // The recorder needs the old state and may still alter the new one, so it runs before the
    // move. Since the saver gets the whole state, the next recorded change also saves those held
    // back.
    unrecorded_ = recorder_ && !recorder_(state_, next);
    state_ = std::move(next);
    if (ready_ && saver_ && !unrecorded_) saver_(state_);
    observers_.notify(state_);
}

void Store::setSaver(Saver saver) { saver_ = std::move(saver); }

void Store::setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

void Store::finishLoad(std::optional<AppState> loaded) {
    // A second call is ignored, so it cannot replace changes made since the first.
    if (ready_) return;
    ready_ = true;
    if (loaded) {
        set(wholeState(std::move(*loaded)));
    } else {
        // Nothing stored or nothing readable: the current state is saved as it is.
        set(StatePatch{});
    }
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

Store& useStore(Store* store) {
    if (!store) throw std::logic_error("Store not ready");
    return *store;
}

}  // namespace qelvo::state
