// The frame's rules: route, view choice, active team.
#include "../common/sessions.h"
#include "contract/contract.h"
#include "shell/active_team.h"
#include "shell/navigation.h"
#include "state/store.h"

#include <gtest/gtest.h>

#include <set>

namespace qelvo::shell {
namespace {

using auth::guestUser;
using auth::Session;
using auth::testing::member;
using auth::testing::signedIn;

// While `loading` is true the route comes back as it was, even with nobody signed in, so a
// restored session does not flash the login page. After that, App without a user becomes Login,
// and Login or Register with a user becomes App; Register without a user stays.
TEST(RouteRule, WaitsForTheRestoreThenFollowsTheUser) {
    struct Case {
        Route route;
        bool loading, signedIn;
        Route expected;
    } cases[] = {
        {Route::App, true, false, Route::App},
        {Route::App, false, false, Route::Login},
        {Route::Register, false, false, Route::Register},
        {Route::Login, false, true, Route::App},
        {Route::Register, false, true, Route::App},
        {Route::App, false, true, Route::App},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyRouteRule(c.route, c.loading, c.signedIn), c.expected)
            << static_cast<int>(c.route) << c.loading << c.signedIn;
}

TEST(ViewChoice, TeamFallsBackGuideAndReadOnlyNotice) {
    // `plain` holds only the "subtitle" right and `owner` only "project", so the same view can be
    // read-only for one and not for the other. `lonely` has neither teams nor rights.
    Session owner = signedIn(member("o", {"a"}, {{"a", "owner"}}, {{"project", true}}), {"a"});
    Session plain = signedIn(member("m", {"a"}, {{"a", "member"}}, {{"subtitle", true}}), {"a"});
    Session lonely = signedIn(member("l", {}), {});
    Session admin = signedIn(member("root", {}, {}, {}, true), {"a"});
    Session guest = signedIn(guestUser(), {"t_qelvo"});
    // Set by hand, so the guest rows hold whatever signedIn does with the guest user.
    guest.isGuest = true;
    struct Case {
        const char* name;
        const Session& session;
        std::string_view active;
        std::string shown;
        // Both flags describe the view in `shown`, not the one asked for. The plain member asking
        // for "team" gets the dashboard, which is read-only because that member lacks the
        // "project" right.
        bool guide, readOnly;
    } cases[] = {
        {"empty means dashboard", owner, "", "dashboard", false, false},
        {"member without project right", plain, "dashboard", "dashboard", false, true},
        {"member with the subtitle right", plain, "subtitle", "subtitle", false, false},
        {"team without managing falls back", plain, "team", "dashboard", false, true},
        {"owner sees team", owner, "team", "team", false, false},
        {"changelog never read-only", plain, "changelog", "changelog", false, false},
        {"no team: guide", lonely, "subtitle", "subtitle", true, false},
        {"no team: team shows the guide too", lonely, "team", "dashboard", true, false},
        {"no team: changelog still shows", lonely, "changelog", "changelog", false, false},
        {"administrator never read-only", admin, "mux", "mux", false, false},
        {"guest: read-only everywhere", guest, "qc", "qc", false, true},
        {"guest: team shows the pipeline", guest, "team", "dashboard", false, true},
        {"unknown key shows nothing, not read-only", owner, "nowhere", "nowhere", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewChoice choice = chooseView(c.active, c.session);
        EXPECT_EQ(choice.shown, c.shown);
        EXPECT_EQ(choice.noTeamGuide, c.guide);
        EXPECT_EQ(choice.readOnly, c.readOnly);
    }
}

// A module key the server does not know would leave the view read-only for
// everyone but administrators; a repeated key would hide a view.
TEST(ProductViews, KeysAreUniqueAndModulesAreTheServers) {
    std::set<std::string_view> keys;
    for (const auto& view : productViews()) {
        SCOPED_TRACE(std::string(view.key));
        // `second` is false for a key already in the set, so a repeated key fails where it turns
        // up again.
        EXPECT_TRUE(keys.insert(view.key).second);
        // An empty module means the view names no right to look up; for the others a bit of 0
        // counts as unknown to the contract.
        if (!view.module.empty()) {
            EXPECT_NE(contract::moduleBit(view.module), 0u);
        }
    }
}

TEST(ActiveTeamRule, KeepsAnAccessibleTeamElseMovesOrClears) {
    using Active = std::optional<std::string>;
    using Change = std::optional<Active>;
    struct Case {
        const char* name;
        std::vector<std::string> userTeams;  // the user's teamIds
        std::vector<std::string> teams;      // the held teams
        Active active;
        // Two levels of optional: an outer nullopt means "change nothing", while Active() inside a
        // Change means "clear the active team". Collapsing them would make the last two cases look
        // the same.
        Change expected;
    } cases[] = {
        {"accessible team stays", {"a", "b"}, {"a", "b"}, "b", std::nullopt},
        {"moves to the first of teamIds", {"c", "b"}, {"a", "b", "c"}, "x", Active("c")},
        {"skips teamIds not held", {"gone", "b"}, {"a", "b"}, "x", Active("b")},
        {"none active moves too", {"b"}, {"a", "b"}, std::nullopt, Active("b")},
        {"nothing accessible clears", {"gone"}, {"a"}, "a", Active()},
        {"already none stays", {}, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> roles;
        for (const auto& id : c.userTeams) roles[id] = "member";
        // The order of the user's teamIds decides, not that of the held teams: {"c", "b"} against
        // {"a", "b", "c"} moves to "c".
        EXPECT_EQ(activeTeamChange(signedIn(member("u", c.userTeams, roles), c.teams), c.active), c.expected);
    }
    // An administrator without memberships falls back to the first team.
    EXPECT_EQ(activeTeamChange(signedIn(member("root", {"zz"}, {}, {}, true), {"a", "b"}), Active("x")),
              Change(Active("a")));
    // Nobody signed in: the stored choice waits.
    EXPECT_EQ(activeTeamChange(Session{}, Active("x")), std::nullopt);
}

TEST(ActiveTeamRule, AppliesThroughTheStore) {
    state::Store store([] { return std::int64_t{0}; });
    Session guest = signedIn(guestUser(), {"t_qelvo"});
    guest.isGuest = true;
    // A team the guest's session does not hold, so the rule has to move away from it.
    store.setActiveTeam("t_other");
    applyActiveTeamRule(guest, store);
    EXPECT_EQ(store.state().activeTeamId, "t_qelvo");
    // Nothing accessible: the empty inner value must reach the store as a clear and not be
    // mistaken for "no change".
    applyActiveTeamRule(signedIn(member("u", {}), {}), store);
    EXPECT_EQ(store.state().activeTeamId, std::nullopt);
}

}  // namespace
}  // namespace qelvo::shell
