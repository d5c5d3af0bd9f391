#pragma once
// The sign-in and registration view, shown instead of the application while
// nobody, not even a guest, is signed in. The frame owns the route shared
// with it: the view reads its mode from the route at every render and sets
// the route when its tabs are pressed and after a successful sign-in.

#include "auth/auth_provider.h"
#include "platform/lifetime_guard.h"
#include "ui/view.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::views::sign_in {

class AuthScreen : public ui::View {
public:
    AuthScreen(ui::ViewContext& cx, std::function<bool()> registerMode,
               std::function<void(std::string_view route)> setRoute);

    ui::NodePtr render() override;

private:
    enum class Groups { Idle, Loading, Ok, Fail };

    void followPassedMode();
    void loadGroupsOnce();
    void setMode(bool registering);
    void submit();
    void answered(const auth::AuthResult& result, const char* fallback);

    ui::NodePtr tabs();
    ui::NodePtr identityBlock();
    ui::NodePtr groupField();
    ui::NodePtr accountBlock();
    ui::NodePtr textField(const char* label, std::string& text, const char* placeholder, const char* type,
                          const char* autocomplete, int maxLength = 0);

    ui::ViewContext& cx_;
    std::function<bool()> registerMode_;
    std::function<void(std::string_view)> setRoute_;

    bool passedRegister_;
    bool registering_;
    std::string username_, password_, confirmation_, displayName_, groupName_;
    std::string identity_ = "member";
    std::string groupId_;
    std::vector<auth::GroupSummary> groups_;
    Groups groupsStatus_ = Groups::Idle;
    std::string message_;
    bool busy_ = false;
    platform::LifetimeGuard guard_;
};

}  // namespace qelvo::views::sign_in
