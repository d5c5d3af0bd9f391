/*
 * Builds the sidebar's element tree from a SidebarInput, afresh on each call and with no state of
 * its own. renderSidebar stacks the brand, the team select, the navigation list, a spacer and the
 * footer, and the collapsed flag selects a shorter form of each part that carries text. Choosing a
 * team or view, folding and logging out go through the input's callbacks, so the caller owns those
 * changes.
 */
#include "shell/sidebar.h"

#include "lib/text/utf8.h"
#include "ui/kit/glass_select.h"

namespace qelvo::shell {

using ui::el;
using ui::Element;

std::string firstCharacter(std::string_view text) { return std::string(text::firstCharacters(text, 1)); }

namespace {

Element brand(bool collapsed) {
    if (collapsed)
        return el("div")
            .cls("side-brand")
            .child(el("img").cls("side-tile").attr("src", "icon-tile.png").attr("alt", "QELVO Tools"));
    return el("div")
        .cls("side-brand")
        .child(el("img").cls("side-mark").attr("src", "logo-mark.png").attr("alt", "QELVO Tools"))
        .child(el("div").cls("side-version").text("Tarnel·字幕协同工作台 · v" QELVO_VERSION));
}

Element badge(const ViewSpec& entry) {
    // Number 0 falls back to the label's first character: the "qc" row shows "5", while "团队与权限"
    // with number 0 shows "团".
    std::string mark = entry.number ? std::to_string(entry.number) : firstCharacter(entry.label);
    return el("span").cls("nav-badge").cls("numbered", entry.number != 0).text(std::move(mark));
}

Element navigationList(const SidebarInput& in) {
    Element nav = el("nav").cls("side-nav");
    std::string_view group;
    for (const auto& entry : in.views) {
        // Only the previous row's group is compared, so a group that came back further down would
        // get a second heading. The variable starts empty, so leading rows with an empty group get
        // none.
        if (entry.group != group) {
            group = entry.group;
            nav.child(in.collapsed ? el("div").cls("nav-divider").attr("role", "separator")
                                   : el("div").cls("nav-group").text(std::string(group)));
        }
        std::string label(entry.label);
        // A row without a factory opens homeUrl in a new tab and never calls navigate, so its key
        // is not offered as a view to show.
        if (!entry.make) {
            Element link = el("a")
                               .cls("nav-item")
                               .attr("href", in.homeUrl)
                               .attr("target", "_blank")
                               .attr("rel", "noopener")
                               .title(label + "（在新标签页打开）")
                               .child(badge(entry));
            if (!in.collapsed)
                link.child(el("span").cls("nav-label").text(label))
                    .child(el("span").cls("nav-arrow").text("↗"));
            nav.child(link);
            continue;
        }
        // The click handler keeps its own copies of the callback and the key, because it runs
        // after this call, when the input and the loop's entry may be gone.
        Element button = el("button")
                             .key(std::string(entry.key))
                             .cls("nav-item")
                             .cls("active", entry.key == in.highlighted)
                             .attr("aria-current", entry.key == in.highlighted ? "page" : "false")
                             .child(badge(entry))
                             .onClick([navigate = in.navigate,
                                       view = std::string(entry.key)](const ui::Event&) { navigate(view); });
        // Collapsed, the button shows just its badge, so the label moves to the tooltip and to the
        // accessible name.
        if (in.collapsed)
            button.title(label).attr("aria-label", label);
        else
            button.child(el("span").cls("nav-label").text(label));
        nav.child(button);
    }
    return nav;
}

Element footer(const SidebarInput& in) {
    const auto& user = in.auth.current();
    std::string name = user ? user->displayName : "";
    std::string initial = firstCharacter(name);
    // No current user and an empty display name both leave the initial empty and show "?".
    Element row =
        el("div").cls("side-user").child(el("span").cls("side-avatar").text(initial.empty() ? "?" : initial));
    if (!in.collapsed) {
        Element who = el("div")
                          .cls("side-who")
                          .child(el("div").cls("side-name").text(name))
                          .child(el("div").cls("side-standing").text(in.auth.standingText()));
        if (!in.syncText.empty())
            who.child(el("div").cls("side-sync").attr("role", "status").text(in.syncText));
        row.child(who);
    }
    // Added in both states: without it a collapsed sidebar would have no button to unfold it.
    row.child(el("button")
                  .cls("side-fold")
                  .title(in.collapsed ? "展开侧栏" : "折叠侧栏（沉浸式）")
                  .text(in.collapsed ? "»" : "«")
                  .onClick([toggle = in.toggleCollapsed](const ui::Event&) { toggle(); }));
    Element foot = el("div").cls("side-foot").child(row);
    if (!in.collapsed)
        foot.child(
            el("button").cls("side-logout").text("退出登录").onClick([logout = in.logout](const ui::Event&) {
                logout();
            }));
    return foot;
}

}  // namespace

ui::NodePtr renderSidebar(const SidebarInput& in) {
    Element side = el("aside").cls("sidebar").cls("collapsed", in.collapsed).child(brand(in.collapsed));
    auto teams = in.auth.accessibleTeams();
    // The select is left out when there is no team to choose and when the sidebar is collapsed.
    if (!teams.empty() && !in.collapsed) {
        ui::kit::GlassSelect select;
        select.value = in.activeTeamId.value_or("");
        for (const auto& team : teams) select.options.push_back({team.id, team.name});
        select.onChange = in.chooseTeam;
        select.title = "切换当前团队";
        select.className = "side-team";
        side.child(select.build());
    }
    return side.child(navigationList(in)).child(el("div").cls("side-space")).child(footer(in)).build();
}

}  // namespace qelvo::shell
