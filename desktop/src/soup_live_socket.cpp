/*
 * Opens a WebSocket with a bearer token and turns its events into three handler calls: opened, a
 * notice with an integer, and closed with a status. The constructor starts the connect, and
 * connected() either reports the failure or stores the connection and hooks up its signals. State
 * lives in a shared Core that the socket object owns and the callbacks reach through weak
 * pointers, so a late callback finds nothing. Destroying the object cancels a pending connect or
 * closes the open connection.
 */
#include "soup_live_socket.h"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace qelvo::desktop {

namespace {

// What the socket's callbacks reach. The callbacks hold it weakly: once the
// socket is destroyed they find nothing and do nothing.
struct Core {
    sync::LiveSocketHandlers handlers;
    // Null until the connect succeeds. The reference is owned here and given up by the destructor
    // of SoupLiveSocket.
    SoupWebsocketConnection* connection = nullptr;
    bool ended = false;

    // Reports the end once; nothing is called after it.
    void end(int status) {
        if (ended) return;
        // Set before the handler runs, so an end reported from inside it is ignored.
        ended = true;
        if (handlers.closed) handlers.closed(status);
    }
};

using WeakCore = std::weak_ptr<Core>;

// Where the session keeps the upgrade request until the connect ends.
constexpr const char* messageKey = "qelvo-live-message";

// Holding the locked pointer keeps the Core alive through the call, even if the handler destroys
// the socket.
void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    auto core = static_cast<WeakCore*>(data)->lock();
    if (!core || core->ended || type != SOUP_WEBSOCKET_DATA_TEXT || !core->handlers.notice) return;
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    // Anything but `{"rev": R}` is not this protocol's: ignored, not fatal.
    const auto json = nlohmann::json::parse(bytes, bytes + size, nullptr, false);
    // Parsing runs with exceptions off: malformed text gives a discarded value, which is not an
    // object and stops here.
    if (!json.is_object()) return;
    const auto rev = json.find("rev");
    // {"rev": 3} passes; {"rev": 3.0} and {"rev": "3"} are dropped.
    if (rev == json.end() || !rev->is_number_integer()) return;
    core->handlers.notice(rev->get<std::int64_t>());
}

// The end of an established connection is reported as 0, the same as a connect that got no answer.
void onClosed(SoupWebsocketConnection*, gpointer data) {
    if (auto core = static_cast<WeakCore*>(data)->lock()) core->end(0);
}

// Each signal connection owns its own weak pointer, freed when that handler is disconnected.
void freeWeakCore(gpointer data, GClosure*) { delete static_cast<WeakCore*>(data); }

// Runs once per connect attempt, for success, refusal and cancellation alike, and frees the weak
// pointer made for it.
void connected(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<WeakCore> weak(static_cast<WeakCore*>(data));
    GError* error = nullptr;
    SoupWebsocketConnection* connection =
        soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    if (error) g_error_free(error);
    auto core = weak->lock();
    if (!connection) {
        // The socket was destroyed during the connect, so nobody is left to tell.
        if (!core) return;
        // A refused upgrade left its HTTP status on the message; a connection
        // that never got an answer left none (0).
        auto* message = static_cast<SoupMessage*>(g_object_get_data(source, messageKey));
        const int status = static_cast<int>(soup_message_get_status(message));
        // An upgrade answered with 101 that still failed has no refusal to report, so it becomes
        // 0; a 401 is passed on as 401.
        core->end(status == SOUP_STATUS_SWITCHING_PROTOCOLS ? 0 : status);
        return;
    }
    // The connect succeeded after its owner had gone, so the connection is closed and released
    // here.
    if (!core) {
        soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
        g_object_unref(connection);
        return;
    }
    // Stored and hooked up before opened() runs: that handler may destroy the socket, whose
    // destructor must find the connection.
    core->connection = connection;
    g_signal_connect_data(connection, "message", G_CALLBACK(onMessage), new WeakCore(core), freeWeakCore,
                          GConnectFlags{});
    g_signal_connect_data(connection, "closed", G_CALLBACK(onClosed), new WeakCore(core), freeWeakCore,
                          GConnectFlags{});
    if (core->handlers.opened) core->handlers.opened();
}

class SoupLiveSocket final : public sync::LiveSocket {
public:
    SoupLiveSocket(const std::string& url, const std::string& token, sync::LiveSocketHandlers handlers)
        : core_(std::make_shared<Core>()), cancellable_(g_cancellable_new()), session_(soup_session_new()) {
        core_->handlers = std::move(handlers);
        SoupMessage* message = soup_message_new(SOUP_METHOD_GET, url.c_str());
        // A null message means the URL could not be parsed. The weak pointer lets the idle call do
        // nothing if the socket is gone by then.
        if (!message) {
            // Reported later, as every outcome is.
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer data) -> gboolean {
                    if (auto core = static_cast<WeakCore*>(data)->lock()) core->end(0);
                    return G_SOURCE_REMOVE;
                },
                new WeakCore(core_), [](gpointer data) { delete static_cast<WeakCore*>(data); });
            return;
        }
        soup_message_headers_replace(soup_message_get_request_headers(message), "Authorization",
                                     ("Bearer " + token).c_str());
        // The refused upgrade's status is read from the message when the connect ends.
        g_object_set_data_full(G_OBJECT(session_), messageKey, message, g_object_unref);
        soup_session_websocket_connect_async(session_, message, nullptr, nullptr, G_PRIORITY_DEFAULT,
                                             cancellable_, connected, new WeakCore(core_));
    }

    ~SoupLiveSocket() override {
        // A connect still under way ends as cancelled; its callback runs later and finds the Core
        // gone.
        g_cancellable_cancel(cancellable_);
        if (SoupWebsocketConnection* connection = core_->connection) {
            // Both handlers come off first, so the close started below is not reported to an owner
            // that is destroying the socket.
            g_signal_handlers_disconnect_matched(connection, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                 reinterpret_cast<gpointer>(onMessage), nullptr);
            g_signal_handlers_disconnect_matched(connection, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                 reinterpret_cast<gpointer>(onClosed), nullptr);
            // An already closed connection will not emit "closed" again, so waiting for that
            // signal would leak it.
            if (soup_websocket_connection_get_state(connection) == SOUP_WEBSOCKET_STATE_CLOSED) {
                g_object_unref(connection);
            } else {
                // Kept until the close handshake ends, so the server sees a proper close.
                g_signal_connect(connection, "closed",
                                 G_CALLBACK(+[](SoupWebsocketConnection* c, gpointer) { g_object_unref(c); }),
                                 nullptr);
                // Called after the handler above is in place, so the signal that drops the last
                // owned reference cannot be missed.
                soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
            }
        }
        g_object_unref(session_);
        g_object_unref(cancellable_);
    }

private:
    // The lasting strong reference; callbacks take one only while they run.
    std::shared_ptr<Core> core_;
    GCancellable* cancellable_;
    SoupSession* session_;
};

}  // namespace

// Returns before the connect is decided, and even for a URL that cannot be parsed; the outcome
// comes through the handlers.
std::unique_ptr<sync::LiveSocket> openSoupLiveSocket(const std::string& url, const std::string& token,
                                                     sync::LiveSocketHandlers handlers) {
    return std::make_unique<SoupLiveSocket>(url, token, std::move(handlers));
}

}  // namespace qelvo::desktop
