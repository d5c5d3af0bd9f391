#pragma once
// What the sidebar's footer says about the active team's shared work: in
// step with the server, sending, or offline with work waiting. The sync
// engine keeps one `SyncStatusBoard`; the frame shows it (none for a guest).

#include <cstddef>
#include <functional>
#include <string>

#include "platform/observers.h"

namespace qelvo::sync {

struct SyncStatus {
    enum class Kind {
        Hidden,   // no server (guest mode, or nobody signed in)
        Synced,   // "已同步"
        Sending,  // "正在同步 {n} 项"
        Offline,  // "离线 · {n} 项待上传"
    };
    Kind kind = Kind::Hidden;
    std::size_t pending = 0;  // ops not yet confirmed by the server

    bool operator==(const SyncStatus&) const = default;
};

// The footer's text; empty when hidden.
std::string syncStatusText(const SyncStatus& status);

class SyncStatusBoard {
public:
    const SyncStatus& status() const { return status_; }
    // Tells the observers when the status changes.
    void set(SyncStatus status) {
        if (status == status_) return;
        status_ = status;
        observers_.notify(status_);
    }
    // Const: whoever only shows the status may still listen to it.
    [[nodiscard]] platform::Subscription subscribe(std::function<void(const SyncStatus&)> observer) const {
        return observers_.add(std::move(observer));
    }

private:
    SyncStatus status_;
    mutable platform::ObserverList<SyncStatus> observers_;
};

}  // namespace qelvo::sync
