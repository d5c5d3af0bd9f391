/*
 * Draws the sign-in card from the fields held by the screen and passes the entered name and
 * password to the session holder. Typing updates those fields, a click starts the sign-in, and the
 * answer either changes the route or leaves a message that the next render shows. Because the
 * inputs take their values from the fields, the typed text survives a redraw.
 */
#include "auth/sign_in_view.h"

#include "auth/auth_provider.h"

namespace qelvo::auth {

using ui::el;

AuthScreen::AuthScreen(ui::ViewContext& cx, std::function<bool()> registerMode,
                       std::function<void(std::string_view route)> setRoute)
    : cx_(cx), registerMode_(std::move(registerMode)), setRoute_(std::move(setRoute)) {}

ui::NodePtr AuthScreen::render() {
    auto submit = [this] {
        busy_ = true;
        // The flag is captured by value, so the shared bool outlives the screen and can still be
        // read when a late answer arrives.
        cx_.auth.login(username_, password_, [this, alive = alive_](AuthResult r) {
            // Has to come before any use of a member, since `this` may already be gone.
            if (!*alive) return;
            busy_ = false;
            // A success also clears the message of an earlier failed attempt.
            error_ = r.ok ? "" : r.msg;
            if (r.ok) setRoute_("app");
            cx_.invalidate();
        });
    };
    auto card =
        el("div")
            .cls("auth-card")
            .child(el("input")
                       .attr("placeholder", "用户名")
                       .value(username_)
                       .onInput([this](const ui::Event& e) { username_ = e.value; }))
            .child(el("input")
                       .attr("type", "password")
                       .attr("placeholder", "密码")
                       .value(password_)
                       .onInput([this](const ui::Event& e) { password_ = e.value; }))
            .child(el("button")
                       .cls("btn")
                       .cls("primary")
                       .flag("disabled", busy_)
                       .text("登 录")
                       .onClick([submit](const ui::Event&) { submit(); }))
            .child(el("button").cls("btn").text("游客只读体验（无需账号）").onClick([this](const ui::Event&) {
                cx_.auth.loginGuest();
            }));
    if (!error_.empty()) card.child(el("div").cls("warn-box").text(error_));
    return el("div").cls("auth-screen").child(card).build();
}

}  // namespace qelvo::auth
