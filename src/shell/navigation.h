#pragma once
// The frame's rules: the navigation table, the shared route, and which view
// the main area shows for the stored `activeView` and the session. Pure, so
// a table of cases pins them.

#include "auth/session.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::shell {

struct NavEntry {
    std::string_view view;  // the value stored in activeView
    std::string_view label;
    std::string_view group;
    int number = 0;  // 0: no number
};

// In the sidebar's order. "landing" is a link to the product's home page,
// not a view.
inline constexpr std::array<NavEntry, 10> navigation{{
    {"dashboard", "项目 / 流水线", "总览", 0},
    {"source", "片源 / 光盘", "制作流水线", 1},
    {"translation", "翻译协作", "制作流水线", 2},
    {"subtitle", "字幕编辑 · 打轴/特效", "制作流水线", 3},
    {"encode", "编码压制", "制作流水线", 4},
    {"qc", "质检 QC", "制作流水线", 5},
    {"mux", "封装发布", "制作流水线", 6},
    {"team", "团队与权限", "团队", 0},
    {"changelog", "更新日志", "关于", 0},
    {"landing", "主页", "关于", 0},
}};

// The module whose right a view needs to change anything; none for "team",
// "changelog" and unknown keys, which are never read-only.
std::optional<std::string_view> moduleForView(std::string_view view);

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

// What the main layout shows at a redraw.
ViewChoice chooseView(std::string_view activeView, const auth::Session& session);

}  // namespace qelvo::shell
