/*
 * Opens a WebSocket to a server on this machine and reads its messages, running the asynchronous
 * steps on the calling thread. The constructor connects and records the answer to the upgrade;
 * next() keeps at most one read pending, which outlasts a wait that timed out and is picked up by
 * a later call. Handlers run only while one of the two is waiting.
 */
#include "live_client.h"

namespace qelvo::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

constexpr auto answerWait = std::chrono::seconds(10);

// Runs `io` until `done` or the deadline.
template <class Done>
void runUntil(asio::io_context& io, std::chrono::milliseconds wait, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // A context that ran out of work is stopped, and run_one_for would then return at once without
    // running a handler.
    io.restart();
    while (!done() && std::chrono::steady_clock::now() < deadline)
        io.run_one_for(deadline - std::chrono::steady_clock::now());
}

}  // namespace

LiveClient::LiveClient(int port, const std::string& teamId, const std::string& token) {
    boost::system::error_code ec;
    beast::get_lowest_layer(ws_).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return;
    ws_.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    }));
    auto response = std::make_shared<websocket::response_type>();
    bool finished = false;
    ws_.async_handshake(*response, "127.0.0.1", "/api/teams/" + teamId + "/live",
                        [&finished](boost::system::error_code) { finished = true; });
    runUntil(io_, answerWait, [&] { return finished; });
    // status_ stays 0 here, so next() never runs io_ again; the pending handler refers to the
    // local `finished`, which is gone by then.
    if (!finished) return;
    status_ = static_cast<int>(response->result_int());
    if (status_ != 101) refusal_ = nlohmann::json::parse(response->body(), nullptr, false);
}

std::optional<nlohmann::json> LiveClient::next(std::chrono::milliseconds wait) {
    if (status_ != 101 || closed_) return std::nullopt;
    if (!reading_) {
        reading_ = true;
        done_.reset();
        ws_.async_read(buffer_, [this](boost::system::error_code ec, size_t) { done_ = ec; });
    }
    runUntil(io_, wait, [&] { return done_.has_value(); });
    if (!done_) return std::nullopt;
    reading_ = false;
    if (*done_) {
        closed_ = true;
        return std::nullopt;
    }
    auto message = nlohmann::json::parse(beast::buffers_to_string(buffer_.data()), nullptr, false);
    // async_read appends to the buffer, so without this the next message would be parsed with the
    // old one in front.
    buffer_.clear();
    return message;
}

}  // namespace qelvo::server::testing
