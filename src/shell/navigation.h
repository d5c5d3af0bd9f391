#pragma once
// The frame's rules: the shared route, and which view the main area shows
// for the stored `activeView` and the session. Pure, so a table of cases
// pins them.

#include "auth/session.h"
#include "shell/product_views.h"

#include <optional>
#include <string>
#include <string_view>

namespace qelvo::shell {

enum class Route { App, Login, Register };

// Applied whenever loading, the current user or the route change: signed out
// on "app" goes to login, signed in on login or register goes to "app".
Route applyRouteRule(Route route, bool loading, bool signedIn);

struct ViewChoice {
    std::string shown;  // the view key the main area shows
    std::optional<std::string_view> module;
    bool noTeamGuide = false;
    bool readOnly = false;  // the read-only notice is due
};

// What the main layout shows at a redraw, among `views`.
ViewChoice chooseView(std::string_view activeView, const auth::Session& session,
                      const ViewTable& views = productViews());

}  // namespace qelvo::shell
