/*
 * Picks the footer's wording by the status kind alone; the pending count appears only while
 * sending or offline, and is printed even when it is zero.
 */
#include "sync/sync_status.h"

namespace qelvo::sync {

std::string syncStatusText(const SyncStatus& status) {
    switch (status.kind) {
        case SyncStatus::Kind::Hidden:
            return {};
        case SyncStatus::Kind::Synced:
            return "已同步";
        case SyncStatus::Kind::Sending:
            return "正在同步 " + std::to_string(status.pending) + " 项";
        case SyncStatus::Kind::Offline:
            return "离线 · " + std::to_string(status.pending) + " 项待上传";
    }
    return {};
}

}  // namespace qelvo::sync
