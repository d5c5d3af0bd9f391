#include "work_session.h"

namespace qelvo::desktop {

WorkSession::WorkSession(platform::Dispatcher& dispatcher, const std::string& serverUrl)
    : storage(state::defaultStoragePath()),
      credentials(dispatcher),
      persistence(storage, credentials, dispatcher),
      api(dispatcher, serverUrl),
      auth(dispatcher, api, credentials, storage) {
    persistence.attach(store);
}

std::string persistenceNotice(const state::PersistenceStatus& status) {
    using Kind = state::PersistenceStatus::Kind;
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
