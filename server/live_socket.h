#pragma once
// One live socket on the transport's event thread: the WebSocket of
// GET /api/teams/{id}/live after the upgrade. It sends {"rev": R} for the
// newest revision it has heard and not sent (one message in flight at most),
// pings a silent peer and closes it when the silence lasts, and ignores what
// the client sends (up to a small size). Internal to http_transport.cpp.

#include "contract/contract.h"
#include "live_hub.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <functional>
#include <memory>
#include <string>

namespace qelvo::server {

template <class Stream>
class LiveSocket final : public LiveSink, public std::enable_shared_from_this<LiveSocket<Stream>> {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // `ended` runs once on the event thread when the connection is gone.
    LiveSocket(Stream&& stream, LiveHub& hub, std::function<void()> ended)
        : ws_(std::move(stream)), hub_(hub), ended_(std::move(ended)) {}

    // Completes the upgrade of `request`.
    void accept(Request request) {
        namespace websocket = boost::beast::websocket;
        request_ = std::move(request);
        boost::beast::get_lowest_layer(ws_).expires_never();  // the WebSocket's own timeouts take over
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = handshakeTimeout;
        timeouts.idle_timeout = hub_.limits().pingInterval;
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        ws_.read_message_max(maxClientMessage);
        ws_.async_accept(request_, [self = this->shared_from_this()](boost::system::error_code ec) {
            self->request_ = {};
            if (ec) return self->finish();
            self->open_ = true;
            if (self->ending_) return self->close();
            self->read();
            if (self->latest_ > self->sent_) self->write();
        });
    }

    // Refuses the upgrade with a plain HTTP answer, then closes.
    void refuse(std::string answer) {
        refusal_ = std::move(answer);
        boost::beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        boost::asio::async_write(
            ws_.next_layer(), boost::asio::buffer(refusal_),
            [self = this->shared_from_this()](boost::system::error_code, size_t) { self->finish(); });
    }

    void notify(std::int64_t rev) override {
        boost::asio::post(ws_.get_executor(), [self = this->shared_from_this(), rev] {
            if (rev <= self->latest_) return;
            self->latest_ = rev;
            if (self->open_ && !self->writing_ && !self->ending_ && !self->finished_) self->write();
        });
    }

    void end(LiveEnd why) override {
        boost::asio::post(ws_.get_executor(), [self = this->shared_from_this(), why] {
            if (self->ending_ || self->finished_) return;
            self->ending_ = true;
            self->why_ = why;
            if (!self->open_) return;  // the handshake's end closes
            self->close();
        });
    }

private:
    static constexpr auto handshakeTimeout = std::chrono::seconds(5);
    static constexpr std::size_t maxClientMessage = 1024;

    void read() {
        ws_.async_read(incoming_, [self = this->shared_from_this()](boost::system::error_code ec, size_t) {
            if (ec) return self->finish();
            self->incoming_.clear();
            self->read();
        });
    }

    void write() {
        writing_ = true;
        sent_ = latest_;
        outgoing_ = "{\"" + std::string(contract::field::rev) + "\":" + std::to_string(sent_) + "}";
        ws_.text(true);
        ws_.async_write(boost::asio::buffer(outgoing_),
                        [self = this->shared_from_this()](boost::system::error_code ec, size_t) {
                            self->writing_ = false;
                            if (ec) return self->finish();
                            if (self->ending_) return self->close();
                            if (self->latest_ > self->sent_) self->write();
                        });
    }

    // A message still being written (to a peer that does not read) is not
    // waited for: the connection is cut instead.
    void close() {
        namespace websocket = boost::beast::websocket;
        if (writing_) return finish();
        if (closing_) return;
        closing_ = true;
        const websocket::close_reason reason =
            why_ == LiveEnd::AccessLost ? websocket::close_code::policy_error
            : why_ == LiveEnd::Stopping ? websocket::close_code::going_away
                                        : websocket::close_code::try_again_later;
        ws_.async_close(reason,
                        [self = this->shared_from_this()](boost::system::error_code) { self->finish(); });
    }

    // Leaves the hub and gives the connection back to the transport's count;
    // the object itself goes with the last handler holding it.
    void finish() {
        if (finished_) return;
        finished_ = true;
        hub_.leave(this);
        boost::system::error_code ignored;
        auto& tcp = boost::beast::get_lowest_layer(ws_);
        tcp.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        tcp.close();
        ended_();
    }

    boost::beast::websocket::stream<Stream> ws_;
    LiveHub& hub_;
    std::function<void()> ended_;
    Request request_;
    boost::beast::flat_buffer incoming_;
    std::string outgoing_;
    std::string refusal_;
    std::int64_t latest_ = 0;  // the newest revision heard
    std::int64_t sent_ = 0;
    LiveEnd why_ = LiveEnd::Stopping;
    bool open_ = false;
    bool writing_ = false;
    bool ending_ = false;
    bool closing_ = false;
    bool finished_ = false;
};

}  // namespace qelvo::server
