#pragma once
// A WebSocket client of GET /api/teams/{id}/live for the tests, with a bound
// on every wait so that a server that never answers fails the test instead
// of hanging it.

#include <utility>  // first: Boost 1.74's Asio uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace qelvo::server::testing {

class LiveClient {
public:
    // Connects and asks for the upgrade with `token` as the bearer token
    // (none when empty); status() tells how the server answered.
    LiveClient(int port, const std::string& teamId, const std::string& token);

    // 101 when the socket is open, else the refusal's HTTP status (0: no answer).
    int status() const { return status_; }
    // The refusal's JSON envelope.
    const nlohmann::json& refusal() const { return refusal_; }

    // The next message within `wait`; nothing when the server closed the
    // socket (then closed() is true) or nothing came in time. Pings are
    // answered only while this waits.
    std::optional<nlohmann::json> next(std::chrono::milliseconds wait = std::chrono::seconds(10));
    bool closed() const { return closed_; }
    // The code of the server's close frame; 0 when it sent none.
    int closeCode() const { return static_cast<int>(ws_.reason().code); }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_{io_};
    boost::beast::flat_buffer buffer_;
    int status_ = 0;
    nlohmann::json refusal_;
    bool reading_ = false;
    std::optional<boost::system::error_code> done_;
    bool closed_ = false;
};

}  // namespace qelvo::server::testing
