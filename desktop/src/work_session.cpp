/*
 * Builds the parts of a work session in member order, then ties them together. The sync target is
 * computed from the account, the state and the server address, and again whenever the session or
 * the store reports a change. A separate function turns the persistence status into a line for the
 * user.
 */
#include "work_session.h"

#include "soup_live_socket.h"
#include "sync/sync_target.h"

namespace qelvo::desktop {

WorkSession::WorkSession(platform::Dispatcher& dispatcher, const std::string& serverUrl,
                         std::function<void(sync::SyncNotice)> notice)
    : storage(state::defaultStoragePath()),
      credentials(dispatcher),
      persistence(storage, credentials, dispatcher),
      api(dispatcher, serverUrl),
      auth(dispatcher, api, credentials, storage),
      sync(store, dispatcher, openSoupLiveSocket,
           {.notice = std::move(notice),
            .nameOf = [this](const std::string& accountId) { return sync::displayName(auth, accountId); },
            .unauthorized = [this] { auth.logout(); }}) {
    persistence.attach(store);
    auto follow = [this] { sync.follow(sync::syncTarget(auth, store.state(), api.baseUrl())); };
    followSession = auth.subscribe(follow);
    followState = store.subscribe([follow](const state::AppState&) { follow(); });
    // The subscriptions cover later changes; this call sets the target for the state as it stands
    // now.
    follow();
}

std::string persistenceNotice(const state::PersistenceStatus& status) {
    using Kind = state::PersistenceStatus::Kind;
    // Without a default branch, a compiler can warn about a kind left out here.
    switch (status.kind) {
        case Kind::KeyUnavailable:
            return "无法读取系统密钥环，本机数据暂未保存，修改只保留在内存中";
        case Kind::KeyInvalid:
            return "设备密钥已损坏，本机数据暂未保存，修改只保留在内存中";
        case Kind::ReadFailed:
            return "无法读取本机保存的数据，正在自动重试；在此之前的修改不会保存，已保存的数据不会被覆盖";
        case Kind::WriteFailed:
            return "本机存储写入失败，修改只保留在内存中，稍后会自动重试";
        case Kind::Loading:
        case Kind::Saved:
            break;
    }
    return {};
}

}  // namespace qelvo::desktop
