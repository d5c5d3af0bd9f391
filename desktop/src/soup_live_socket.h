#pragma once
// The live socket of a team over libsoup on the GLib main context (the UI
// thread): no thread of its own.

#include "sync/live_socket.h"

namespace qelvo::desktop {

// An `OpenLiveSocket`: opens `url` (ws:// or wss://) with `token` as the
// bearer token. The handlers run on the GLib main context, never inside
// this call.
std::unique_ptr<sync::LiveSocket> openSoupLiveSocket(const std::string& url, const std::string& token,
                                                     sync::LiveSocketHandlers handlers);

}  // namespace qelvo::desktop
