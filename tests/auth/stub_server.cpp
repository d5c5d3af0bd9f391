/*
 * Answers HTTP requests on a loopback port from a table that the test fills, and records what
 * arrives. Handlers run on the HTTP library's threads while the test calls in from its own, so one
 * mutex guards the replies, the held paths, the record and the stop flag. A request is recorded
 * first, waits while its path is held, and looks up its reply last; a test can therefore see it
 * arrive and still change the answer.
 */
#include "support.h"

#include <httplib.h>

namespace qelvo::auth::testing {

struct StubServer::Impl {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::pair<int, std::string>> replies;
    std::set<std::string> held;
    std::vector<SeenRequest> seen;
    bool stopping = false;
};

StubServer::StubServer() : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    auto handle = [&s](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(s.mutex);
        // The path as sent, before the HTTP layer decodes it.
        const std::string path = req.target.substr(0, req.target.find('?'));
        s.seen.push_back({req.method, path, req.get_header_value("Content-Type"),
                          req.get_header_value("Authorization"), req.body});
        s.changed.notify_all();
        // Waiting gives up the mutex, so other requests and the test's own calls go on meanwhile.
        // The stop flag lets a path that was never released end too.
        s.changed.wait(lock, [&] { return s.stopping || !s.held.contains(path); });
        auto it = s.replies.find(req.method + " " + path);
        if (it == s.replies.end()) {
            res.status = 404;
            res.set_content(R"({"ok":false,"data":null,"msg":"no such stub"})", "application/json");
        } else {
            res.status = it->second.first;
            res.set_content(it->second.second, "application/json");
        }
    };
    s.http.Get(".*", handle).Post(".*", handle).Patch(".*", handle).Delete(".*", handle);
    // Bound before the thread starts, so baseUrl() has its port as soon as the constructor
    // returns.
    s.port = s.http.bind_to_any_port("127.0.0.1");
    s.thread = std::thread([&s] { s.http.listen_after_bind(); });
}

StubServer::~StubServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set and announced before stop() and join(): a handler still waiting on a held path would
        // keep the server thread from finishing, and join() would hang.
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->http.stop();
    impl_->thread.join();
}

std::string StubServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/api"; }

void StubServer::reply(const std::string& method, const std::string& path, int status, std::string body) {
    std::lock_guard lock(impl_->mutex);
    // reply("GET", "/session", ...) is stored under "GET /api/session", the form the handler looks
    // up. A second call for the same key replaces the answer.
    impl_->replies[method + " /api" + path] = {status, std::move(body)};
}

void StubServer::hold(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->held.insert("/api" + path);
}

void StubServer::release(const std::string& path) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->held.erase("/api" + path);
    }
    impl_->changed.notify_all();
}

std::vector<SeenRequest> StubServer::seen() {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

int StubServer::count(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    int n = 0;
    // Adds one per match whatever the method, and includes requests still held without an answer.
    for (const auto& request : impl_->seen) n += request.path == "/api" + path;
    return n;
}

}  // namespace qelvo::auth::testing
