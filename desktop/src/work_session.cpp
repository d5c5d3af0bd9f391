#include "work_session.h"

#include <cstdio>
#include <stdexcept>

namespace qelvo::desktop {
namespace {

auth::ServerChoice chooseServerOrNone(const std::vector<std::string>& args, std::string& problem) {
    try {
        return auth::chooseServer(args);
    } catch (const std::exception& e) {
        // Local work and guest mode still work without a server; sign-in
        // then reports that the server cannot be reached.
        problem = e.what();
        std::fprintf(stderr, "QELVO: the embedded collaboration server did not start: %s\n", e.what());
        return {};
    }
}

}  // namespace

WorkSession::WorkSession(platform::Dispatcher& dispatcher, const std::vector<std::string>& args)
    : storage(state::defaultStoragePath()),
      lock(state::defaultStoragePath()),
      credentials(dispatcher),
      persistence(storage, credentials, dispatcher),
      server(chooseServerOrNone(args, serverProblem)),
      api(dispatcher, server.baseUrl),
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
        case Kind::WriteFailed:
            return "本机存储写入失败，修改只保留在内存中，稍后会自动重试";
        case Kind::Loading:
        case Kind::Saved:
            break;
    }
    return {};
}

}  // namespace qelvo::desktop
