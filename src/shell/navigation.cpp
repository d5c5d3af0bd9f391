#include "shell/navigation.h"

#include <algorithm>

namespace qelvo::shell {

std::optional<std::string_view> moduleForView(std::string_view view) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> views{{
        {"dashboard", "project"},
        {"source", "source"},
        {"translation", "translate"},
        {"subtitle", "subtitle"},
        {"encode", "encode"},
        {"qc", "qc"},
        {"mux", "mux"},
    }};
    for (const auto& [name, module] : views)
        if (name == view) return module;
    return std::nullopt;
}

Route applyRouteRule(Route route, bool loading, bool signedIn) {
    if (loading) return route;
    if (!signedIn && route == Route::App) return Route::Login;
    if (signedIn && route != Route::App) return Route::App;
    return route;
}

ViewChoice chooseView(std::string_view activeView, const auth::Session& session) {
    ViewChoice choice;
    choice.shown = activeView.empty() ? "dashboard" : std::string(activeView);
    const auto teams = auth::accessibleTeams(session);
    if (choice.shown == "team" && std::none_of(teams.begin(), teams.end(), [&](const auth::Team& t) {
            return auth::canManageTeam(session, t.id);
        }))
        choice.shown = "dashboard";
    choice.module = moduleForView(choice.shown);
    if (teams.empty() && choice.shown != "team" && choice.shown != "changelog") {
        choice.noTeamGuide = true;
        return choice;
    }
    choice.readOnly = choice.module && !auth::can(session, *choice.module);
    return choice;
}

}  // namespace qelvo::shell
