/*
 * Decides which route and view a user gets: applyRouteRule corrects a route from the sign-in
 * state, and chooseView turns the stored key into a view, its module and its notices.
 */
#include "shell/navigation.h"

#include <algorithm>

namespace qelvo::shell {

Route applyRouteRule(Route route, bool loading, bool signedIn) {
    if (loading) return route;
    if (!signedIn && route == Route::App) return Route::Login;
    if (signedIn && route != Route::App) return Route::App;
    return route;
}

ViewChoice chooseView(std::string_view activeView, const auth::Session& session, const ViewTable& views) {
    ViewChoice choice;
    choice.shown = activeView.empty() ? "dashboard" : std::string(activeView);
    const auto teams = auth::accessibleTeams(session);
    // With no teams none_of is true, so "team" becomes "dashboard" here as well.
    if (choice.shown == "team" && std::none_of(teams.begin(), teams.end(), [&](const auth::Team& t) {
            return auth::canManageTeam(session, t.id);
        }))
        choice.shown = "dashboard";
    if (const ViewSpec* spec = findView(views, choice.shown); spec && !spec->module.empty())
        choice.module = spec->module;
    // Returning here leaves readOnly false, so the two flags are never set together.
    if (teams.empty() && choice.shown != "team" && choice.shown != "changelog") {
        choice.noTeamGuide = true;
        return choice;
    }
    choice.readOnly = choice.module && !auth::can(session, *choice.module);
    return choice;
}

}  // namespace qelvo::shell
