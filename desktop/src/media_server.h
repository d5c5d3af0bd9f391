#pragma once
// The loopback media server: playback handles served over HTTP/1.1 on
// 127.0.0.1, at a port the system picks, each file under a path holding an
// unguessable token. Only files given to create() are served, with single
// byte ranges, until they are released; every other request gets 404. The
// server starts with the first handle and stops with the object. Each
// connection has a thread of its own; the player opens only a few.

#include "platform/playback_handles.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace qelvo::desktop {

class MediaServer final : public platform::PlaybackHandles {
public:
    MediaServer() = default;
    ~MediaServer() override;
    MediaServer(const MediaServer&) = delete;
    MediaServer& operator=(const MediaServer&) = delete;

    std::optional<std::string> create(const std::string& path) override;
    void release(const std::string& url) override;

    struct OpenFile;

private:
    void start();
    void acceptConnections();
    void serve(int connection);
    // Answers one request; false when the connection is to close.
    bool answer(int connection, const std::string& head);
    std::shared_ptr<const OpenFile> find(std::string_view token);

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable connectionEnded_;
    bool stopping_ = false;
    std::set<int> connections_;
    std::map<std::string, std::shared_ptr<const OpenFile>, std::less<>> files_;  // by token
};

}  // namespace qelvo::desktop
