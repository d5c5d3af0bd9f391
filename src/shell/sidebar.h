#pragma once
// The main layout's sidebar: brand, team switcher, navigation, and the
// footer with the user, the sync state, the fold button and "退出登录".

#include "auth/auth_provider.h"
#include "shell/view_spec.h"
#include "ui/element.h"

#include <functional>
#include <string>

namespace qelvo::shell {

struct SidebarInput {
    const auth::AuthProvider& auth;
    const ViewTable& views;  // the navigation entries
    std::optional<std::string> activeTeamId;
    std::string highlighted;  // the view key shown in the main area
    bool collapsed = false;
    std::string homeUrl;
    std::string syncText;  // the line under the standing; none when empty
    std::function<void(const std::string& teamId)> chooseTeam;
    std::function<void(const std::string& view)> navigate;
    std::function<void()> toggleCollapsed;
    std::function<void()> logout;
};

ui::NodePtr renderSidebar(const SidebarInput& in);

// The first character of UTF-8 text; empty for empty text.
std::string firstCharacter(std::string_view text);

}  // namespace qelvo::shell
