#include "http_transport.h"

#include "live_socket.h"

#include "lib/text/hex.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace qelvo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Fixed rather than settings: a client that does not read its answer, a
// refused client's unread request, and the wait for answers at stop.
constexpr auto writeTimeout = std::chrono::seconds(10);
constexpr auto drainTimeout = std::chrono::seconds(2);
constexpr auto stopGrace = std::chrono::seconds(10);
// File descriptors kept back from connections for the database and log files.
constexpr int reservedDescriptors = 64;

std::string lastForwardedFor(const std::string& forwarded) {
    const auto comma = forwarded.rfind(',');
    std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last;
}

// A whole answer in one piece, for refusals written before a session exists.
std::string rawAnswer(const HttpResponse& answer) {
    http::response<http::string_body> res{static_cast<http::status>(answer.status), 11};
    res.set(http::field::content_type, "application/json; charset=utf-8");
    for (const auto& [name, value] : answer.headers) res.set(name, value);
    res.keep_alive(false);
    res.body() = answer.body;
    res.prepare_payload();
    std::ostringstream out;
    out << res;
    return out.str();
}

// Connections need one descriptor each: the soft limit is raised to the hard
// one, and the connection limit kept under it.
int connectionCeiling(int wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY ||
        static_cast<rlim_t>(wanted + reservedDescriptors) <= limit.rlim_cur)
        return wanted;
    const int ceiling = std::max(1, static_cast<int>(limit.rlim_cur) - reservedDescriptors);
    std::cerr << "qelvo-server: at most " << ceiling << " open connections (the open file limit is "
              << limit.rlim_cur << ")\n";
    return ceiling;
}

std::string decodedPath(beast::string_view target) {
    const beast::string_view path = target.substr(0, target.find('?'));
    return text::percentDecoded(std::string_view(path.data(), path.size()));
}

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (beast::iequals(key, beast::string_view(name.data(), name.size()))) return value;
    return {};
}

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // Closes the connection unless a complete request is being answered.
    virtual void closeIfWaiting() = 0;
    virtual void close() = 0;
};

// Everything below lives on the event thread, except `workers` and the handlers.
struct HttpTransport::State {
    State(const TransportOptions& options, RequestHandler handle, RefusalAnswer refusal)
        : options(options),
          handle(std::move(handle)),
          refusal(std::move(refusal)),
          workers(static_cast<size_t>(std::max(1, options.workers))),
          acceptor(io),
          retry(io),
          grace(io),
          keepRunning(io.get_executor()) {}

    TransportOptions options;
    RequestHandler handle;
    RefusalAnswer refusal;
    asio::io_context io{1};
    asio::thread_pool workers;
    std::optional<asio::ssl::context> tls;
    tcp::acceptor acceptor;
    tcp protocol = tcp::v4();  // the listening address's
    asio::steady_timer retry;  // after accept failed for want of descriptors
    asio::steady_timer grace;
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning;
    std::thread thread;
    int port = 0;
    int maxConnections = 0;
    std::string tooManyAddress;  // raw answers for refusals at accept
    std::string tooManyTotal;

    std::unordered_set<SessionBase*> sessions;
    int liveOpen = 0;  // connections upgraded into live sockets, not among `sessions`
    std::unordered_map<std::string, int> perAddress;
    bool stopping = false;

    HttpResponse answer(const HttpRequest& request) {
        try {
            return handle(request);
        } catch (const std::exception& e) {
            std::cerr << "qelvo-server: " << request.method << " request failed: " << e.what() << '\n';
            return refusal(500);
        }
    }

    bool takeAddress(const std::string& address) {
        int& count = perAddress[address];  // a new entry only when admitted: the limit is at least 1
        if (count >= options.limits.perAddress) return false;
        ++count;
        return true;
    }

    void releaseAddress(const std::string& address) {
        const auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }

    void ended(SessionBase* session) {
        sessions.erase(session);
        endedLive();
    }

    // Stopping ends once every connection, live sockets included, has gone.
    void endedLive() {
        if (stopping && sessions.empty() && liveOpen == 0) {
            grace.cancel();
            keepRunning.reset();
        }
    }

    std::size_t bodyLimit(const http::request_header<>& head) const {
        if (!options.bodyLimit) return options.limits.maxBodyBytes;
        const beast::string_view method = head.method_string();
        return options.bodyLimit(std::string_view(method.data(), method.size()), decodedPath(head.target()));
    }

    void accept();
    void admit(tcp::socket socket);
    void beginStop();
};

namespace {

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool isTls = !std::is_same_v<Stream, beast::tcp_stream>;

    template <class... Args>
    Session(HttpTransport::State& t, std::string peer, Args&&... args)
        : t_(t),
          peer_(std::move(peer)),
          stream_(std::forward<Args>(args)...),
          buffer_(t.options.limits.maxHeadBytes + t.options.limits.maxBodyBytes + 4096) {}

    ~Session() override {
        if (!t_.options.trustForwardedFor && !handedOver_) t_.releaseAddress(peer_);
        if (!heldAddress_.empty()) t_.releaseAddress(heldAddress_);
        t_.ended(this);
    }

    void start() {
        t_.sessions.insert(this);
        socket().expires_after(t_.options.limits.headTimeout);
        if constexpr (isTls) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](error_code ec) {
                                        if (ec) return self->close();
                                        self->readHead();
                                    });
        } else {
            readHead();
        }
    }

    void closeIfWaiting() override {
        if (!answering_) close();
    }

    void close() override {
        if (closed_) return;
        closed_ = true;
        error_code ignored;
        socket().socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close();
    }

private:
    beast::tcp_stream& socket() { return beast::get_lowest_layer(stream_); }

    // A new connection has the head time from connecting; a kept-alive one
    // may sit idle first, and the head time runs from its first byte.
    void readHead() {
        if (t_.stopping || closed_) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(t_.options.limits.maxHeadBytes));
        // The route's limit is set once the head is read (none here would refuse every body).
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        if (keptAlive_ && buffer_.size() == 0) {
            socket().expires_after(t_.options.limits.idleTimeout);
            stream_.async_read_some(buffer_.prepare(512),
                                    [self = this->shared_from_this()](error_code ec, size_t n) {
                                        if (ec) return self->close();
                                        self->buffer_.commit(n);
                                        self->socket().expires_after(self->t_.options.limits.headTimeout);
                                        self->readHeadBytes();
                                    });
            return;
        }
        if (keptAlive_) socket().expires_after(t_.options.limits.headTimeout);
        readHeadBytes();
    }

    void readHeadBytes() {
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](error_code ec, size_t) { self->onHead(ec); });
    }

    void onHead(error_code ec) {
        if (ec) return refuseRequest(ec);
        auto& head = parser_->get();
        const std::size_t bodyLimit = t_.bodyLimit(head);
        if (parser_->content_length().value_or(0) > bodyLimit) return refuse(413);
        parser_->body_limit(bodyLimit);  // counts down a chunked body
        if (t_.options.trustForwardedFor) {
            const std::string forwarded = lastForwardedFor(std::string(head["X-Forwarded-For"]));
            clientAddress_ = forwarded.empty() ? peer_ : forwarded;
            if (!t_.takeAddress(clientAddress_)) return refuse(429);
            heldAddress_ = clientAddress_;
        } else {
            clientAddress_ = peer_;
        }
        if (parser_->is_done()) return dispatch();
        if (beast::iequals(head[http::field::expect], "100-continue")) {
            socket().expires_after(writeTimeout);
            http::response<http::empty_body> proceed{http::status::continue_, head.version()};
            continueAnswer_ = std::make_shared<http::response<http::empty_body>>(std::move(proceed));
            http::async_write(stream_, *continueAnswer_,
                              [self = this->shared_from_this()](error_code ec, size_t) {
                                  if (ec) return self->close();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    // The pause allowed between body bytes starts again with every read.
    void readBody() {
        socket().expires_after(t_.options.limits.bodyByteTimeout);
        http::async_read_some(stream_, buffer_, *parser_,
                              [self = this->shared_from_this()](error_code ec, size_t) {
                                  if (ec) return self->refuseRequest(ec);
                                  if (self->parser_->is_done()) return self->dispatch();
                                  self->readBody();
                              });
    }

    // Timeouts and broken connections are closed without an answer: nobody
    // is reading it. Malformed and oversized requests get one.
    void refuseRequest(error_code ec) {
        if (ec == http::error::header_limit) return refuse(431);
        if (ec == http::error::body_limit) return refuse(413);
        if (ec.category() == make_error_code(http::error::end_of_stream).category() &&
            ec != http::error::end_of_stream && ec != http::error::partial_message)
            return refuse(400);
        close();
    }

    void dispatch() {
        answering_ = true;
        socket().expires_never();
        auto message = parser_->release();
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.path = decodedPath(message.target());
        if (const auto mark = message.target().find('?'); mark != beast::string_view::npos)
            request.query = std::string(message.target().substr(mark + 1));
        request.clientAddress = clientAddress_;
        request.websocket = t_.options.live && websocket::is_upgrade(message);
        if (request.websocket) upgrade_ = message;
        for (const auto& field : message)
            request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        request.body = std::move(message.body());
        const bool keepAlive = message.keep_alive();
        const unsigned version = message.version();
        asio::post(t_.workers, [self = this->shared_from_this(), request = std::move(request), keepAlive,
                                version]() mutable {
            HttpResponse answer = self->t_.answer(request);
            // The session goes back to the event thread with the answer, so
            // that it is never destroyed on a worker.
            auto& io = self->t_.io;
            asio::post(io,
                       [self = std::move(self), answer = std::move(answer), keepAlive, version]() mutable {
                           if (answer.live && self->upgrade_) return self->handOver(*answer.live);
                           self->write(answer, keepAlive && !self->t_.stopping, version, false);
                       });
        });
    }

    // The connection becomes a live socket; this session ends without closing it.
    void handOver(LiveUpgrade live) {
        if (closed_) return;
        if (t_.stopping) return refuse(503);
        handedOver_ = true;
        if (!heldAddress_.empty()) {
            t_.releaseAddress(heldAddress_);
            heldAddress_.clear();
        }
        ++t_.liveOpen;
        auto& t = t_;
        auto socket =
            std::make_shared<LiveSocket<Stream>>(std::move(stream_), *t_.options.live, [&t, peer = peer_] {
                if (!t.options.trustForwardedFor) t.releaseAddress(peer);
                --t.liveOpen;
                t.endedLive();
            });
        live.key.address = clientAddress_;
        if (const int status = t_.options.live->enter(live.key, live.epoch, socket))
            return socket->refuse(rawAnswer(t_.refusal(status)));
        socket->accept(std::move(*upgrade_));
    }

    void refuse(int status) {
        answering_ = true;
        write(t_.refusal(status), false, parser_ ? parser_->get().version() : 11, true);
    }

    void write(const HttpResponse& answer, bool keepAlive, unsigned version, bool refused) {
        if (closed_) return;
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(answer.status), version);
        res->set(http::field::content_type, "application/json; charset=utf-8");
        for (const auto& [name, value] : answer.headers) res->set(name, value);
        res->keep_alive(keepAlive);
        res->body() = answer.body;
        res->prepare_payload();
        socket().expires_after(writeTimeout);
        http::async_write(stream_, *res,
                          [self = this->shared_from_this(), res, keepAlive, refused](error_code ec, size_t) {
                              self->answering_ = false;
                              if (!self->heldAddress_.empty()) {
                                  self->t_.releaseAddress(self->heldAddress_);
                                  self->heldAddress_.clear();
                              }
                              if (ec) return self->close();
                              if (refused) return self->drain();
                              if (!keepAlive) return self->close();
                              self->keptAlive_ = true;
                              self->readHead();
                          });
    }

    // After a refusal the client may still be sending its request: closing
    // with unread bytes would reset the connection and lose the answer, so
    // they are read and dropped for a short while first.
    void drain() {
        error_code ignored;
        socket().socket().shutdown(tcp::socket::shutdown_send, ignored);
        socket().expires_after(drainTimeout);
        drainMore();
    }

    void drainMore() {
        socket().async_read_some(asio::buffer(scratch_),
                                 [self = this->shared_from_this()](error_code ec, size_t) {
                                     if (ec) return self->close();
                                     self->drainMore();
                                 });
    }

    HttpTransport::State& t_;
    std::string peer_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::empty_body>> continueAnswer_;
    std::string clientAddress_;
    std::string heldAddress_;  // behind a proxy: counted while its request is answered
    std::optional<http::request<http::string_body>> upgrade_;  // a WebSocket request's head
    bool handedOver_ = false;
    std::array<char, 1024> scratch_{};
    bool keptAlive_ = false;
    bool answering_ = false;
    bool closed_ = false;
};

// Refusals at accept are written without waiting: a client that does not read
// them loses them, and the server loses nothing.
void refuseAtOnce(tcp::socket& socket, const std::string& answer, bool tls) {
    if (!tls) ::send(socket.native_handle(), answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace

// Sockets are opened and accepted close-on-exec (Asio does neither): the
// desktop runs this server inside itself, and a descriptor without the flag
// goes to every process it starts meanwhile (the web engine's among them),
// which could then accept our connections and keep the port taken.
void HttpTransport::State::accept() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](error_code ec) {
        if (stopping) return;
        const int fd = ec ? -1 : ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0 && !ec &&
            (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR)) {
            accept();  // the connection went before it was taken
            return;
        }
        tcp::socket socket(io);
        if (fd >= 0) {
            socket.assign(protocol, fd, ec);
            if (ec) ::close(fd);
        }
        if (fd < 0 || ec) {
            // Out of descriptors (or a transient error): try again shortly
            // rather than spinning; the connections still open go on.
            retry.expires_after(std::chrono::milliseconds(50));
            retry.async_wait([this](error_code waited) {
                if (!waited && !stopping) accept();
            });
            return;
        }
        admit(std::move(socket));
        accept();
    });
}

void HttpTransport::State::admit(tcp::socket socket) {
    error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    if (ec) return;
    std::string peer = endpoint.address().to_string();
    if (static_cast<int>(sessions.size()) + liveOpen >= maxConnections)
        return refuseAtOnce(socket, tooManyTotal, tls.has_value());
    if (!options.trustForwardedFor && !takeAddress(peer))
        return refuseAtOnce(socket, tooManyAddress, tls.has_value());
    // Answers go out in two writes (head and body); without this, Nagle's
    // algorithm meets the client's delayed ACK and each answer waits 40 ms.
    socket.set_option(tcp::no_delay(true), ec);
    if (tls) {
        std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, std::move(peer),
                                                                        std::move(socket), *tls)
            ->start();
    } else {
        std::make_shared<Session<beast::tcp_stream>>(*this, std::move(peer), std::move(socket))->start();
    }
}

void HttpTransport::State::beginStop() {
    stopping = true;
    error_code ignored;
    acceptor.close(ignored);
    retry.cancel();
    if (options.live) options.live->closeAll(LiveEnd::Stopping);
    if (sessions.empty() && liveOpen == 0) {
        keepRunning.reset();
        return;
    }
    // Copied: closing may end sessions.
    const std::vector<SessionBase*> open(sessions.begin(), sessions.end());
    for (SessionBase* session : open) session->closeIfWaiting();
    grace.expires_after(stopGrace);
    grace.async_wait([this](error_code ec) {
        if (ec) return;
        const std::vector<SessionBase*> left(sessions.begin(), sessions.end());
        for (SessionBase* session : left) session->close();
    });
}

HttpTransport::HttpTransport(const TransportOptions& options, RequestHandler handle, RefusalAnswer refusal)
    : state_(std::make_unique<State>(options, std::move(handle), std::move(refusal))) {
    State& t = *state_;
    t.maxConnections = connectionCeiling(options.limits.total);
    t.tooManyAddress = rawAnswer(t.refusal(429));
    t.tooManyTotal = rawAnswer(t.refusal(503));
    if (!options.tlsCert.empty()) {
        t.tls.emplace(asio::ssl::context::tls_server);
        try {
            t.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                               asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                               asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            t.tls->use_certificate_chain_file(options.tlsCert);
            t.tls->use_private_key_file(options.tlsKey, asio::ssl::context::pem);
        } catch (const boost::system::system_error&) {
            throw std::runtime_error("cannot load the TLS certificate " + options.tlsCert + " or key " +
                                     options.tlsKey);
        }
    }
    try {
        tcp::resolver resolver(t.io);
        const auto endpoints = resolver.resolve(options.host, std::to_string(options.port),
                                                tcp::resolver::passive | tcp::resolver::numeric_service);
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        t.protocol = endpoint.protocol();
        const int fd = ::socket(t.protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) throw boost::system::system_error(error_code(errno, boost::system::system_category()));
        t.acceptor.assign(t.protocol, fd);
        t.acceptor.set_option(tcp::acceptor::reuse_address(true));
        t.acceptor.bind(endpoint);
        t.acceptor.listen(asio::socket_base::max_listen_connections);
        t.acceptor.non_blocking(true);  // a connection gone before accept4 must not block the loop
        t.port = t.acceptor.local_endpoint().port();
    } catch (const boost::system::system_error& e) {
        throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port) +
                                 ": " + e.code().message());
    }
    t.accept();
    t.thread = std::thread([&t] { t.io.run(); });
}

HttpTransport::~HttpTransport() { stop(); }

int HttpTransport::port() const { return state_->port; }

void HttpTransport::stop() {
    State& t = *state_;
    if (!t.thread.joinable()) return;
    asio::post(t.io, [&t] { t.beginStop(); });
    t.thread.join();
    t.workers.join();
}

}  // namespace qelvo::server
