/*
 * Shows team management, the accounts' rights and the signed-in user's own account, and sends the
 * changes made there to the AuthProvider. render() chooses the panels by the user's role and reads
 * teams and users afresh, while unsent text is kept in members so that a new render does not lose
 * it. Requests answer through a callback: report() turns the answer into a toast, and follow-up
 * work on the view's members is wrapped by guard_, because an answer may arrive after the view has
 * gone.
 */
#include "views/team/team_view.h"

#include "auth/account_rules.h"
#include "auth/auth_provider.h"
#include "lib/text/trim.h"
#include "platform/lifetime_guard.h"
#include "ui/kit/field.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"
#include "ui/kit/toasts.h"
#include "ui/runtime.h"

#include <algorithm>
#include <map>

namespace qelvo::views::team {

using auth::AuthProvider;
using auth::AuthResult;
using auth::modules;
using auth::passwordChangeProblem;
using auth::Team;
using auth::User;

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::tableCell;
using ui::kit::ToastKind;
using ui::kit::ToastList;

bool isEnter(const Event& e) { return e.key == "Enter"; }

// The result points into the given vector, so it is good only until the users change. Null means
// an unknown id, which callers have to expect: a team can name an owner or member who is not in
// the list.
const User* findUser(const std::vector<User>& users, const std::string& id) {
    auto it = std::find_if(users.begin(), users.end(), [&](const User& u) { return u.id == id; });
    return it == users.end() ? nullptr : &*it;
}

// The one toast that reports an operation's answer.
AuthProvider::Done report(ToastList& toasts, std::string okTitle, std::function<void()> then = {}) {
    // Captures the toast list and not the view, so the answer is still reported after the view has
    // closed; the list must outlive the request. `then` runs after success and failure alike.
    // Callers that need follow-up work to depend on the outcome, such as addRow() and
    // changePassword(), wrap the returned function instead.
    return [&toasts, okTitle = std::move(okTitle), then = std::move(then)](AuthResult result) {
        if (result.ok)
            toasts.showToast(okTitle);
        else
            toasts.showToast("操作失败", ToastKind::Err,
                             result.msg.empty() ? "请检查权限后再试" : result.msg);
        if (then) then();
    };
}

// " / " closed up to "/": the rights table's narrow column heads.
std::string columnHead(std::string_view label) {
    std::string out(label);
    // Each pass shortens the text by two characters, so the loop ends: "A / B / C" becomes "A/B /
    // C", then "A/B/C".
    for (std::size_t at; (at = out.find(" / ")) != std::string::npos;) out.replace(at, 3, "/");
    return out;
}

NodePtr button(const std::string& label, bool disabled, ui::Handler onClick) {
    return el("button")
        .attr("type", "button")
        .cls("btn")
        .flag("disabled", disabled)
        .text(label)
        .onClick(std::move(onClick));
}

class TeamView final : public ui::View {
public:
    explicit TeamView(ui::ViewContext& cx) : cx_(cx), auth_(cx.auth), toasts_(cx.toasts) {}

    NodePtr render() override {
        const auto& current = auth_.current();
        auto root = el("div").cls("team-view");
        // With nobody signed in the view is an empty element; everything below may rely on a
        // current user.
        if (!current) return root;
        const bool admin = current->isAdmin;
        // Pointers into the provider's teams, meant for this render only; handlers copy the ids
        // they need.
        std::vector<const Team*> manageable;
        for (const auto& team : auth_.teams())
            if (auth_.canManageTeam(team.id)) manageable.push_back(&team);
        // An administrator passes even when there are no teams yet, since the panels below are
        // also where the first one is created. Everyone else needs at least one team to manage,
        // and without it sees this notice alone, with no account panel either.
        if (!admin && manageable.empty())
            return root.child(el("div").cls("page-head").child(el("div").child(el("h1").text("团队与权限"))))
                .child(panel("").child(
                    el("div")
                        .cls("warn-box")
                        .text(
                            "这里只有系统管理员或字幕组的所有者 / 管理员可以访问。你的账号暂无管理权限。")));
        root.child(head());
        root.child(teamsPanel(*current, admin, manageable));
        if (admin) root.child(rightsPanel(*current));
        // A guest may get this far but is offered no name or password to change.
        if (!auth_.isGuest()) root.child(accountPanel(*current));
        return root;
    }

private:
    NodePtr head() {
        return pageHead("团队与权限",
                        "字幕组与成员身份存放在服务器：换设备登录仍是同一个组，组名在注册页自动同步。 "
                        "数据按团队隔离，成员只能看到自己组的片源 / 字幕 / 压制 / 封装 / 质检；"
                        "再按「模块」开通编辑权限，未授权者只读。");
    }

    // --- teams ---

    NodePtr teamsPanel(const User& current, bool admin, const std::vector<const Team*>& manageable) {
        // An administrator's list holds every team, another user's just those that canManageTeam()
        // accepted. With three teams of which the user manages one, the title counts 3 for the
        // administrator and 1 for the manager.
        std::vector<const Team*> shown;
        if (admin)
            for (const auto& team : auth_.teams()) shown.push_back(&team);
        else
            shown = manageable;
        auto out = panel("teams-panel", admin ? "全部字幕组（" + std::to_string(shown.size()) + "）"
                                              : "我管理的字幕组（" + std::to_string(shown.size()) + "）");
        out.child(
            el("div")
                .cls("section-desc")
                .text("组名全站唯一，注册「组管理」时会校验重名。所有者可移交所有权，管理员可增删成员； "
                      "只有所有者或系统管理员能删除整个组。"));
        out.child(createRow());
        auto cards = el("div").cls("team-cards");
        for (const Team* team : shown) cards.child(teamCard(*team, current, admin));
        return out.child(cards);
    }

    NodePtr createRow() {
        // Shared by the Enter key and the button. Each handler gets its own copy, which is fine as
        // the lambda holds nothing but `this`.
        auto create = [this] {
            if (text::isBlank(newTeam_)) return;
            // Takes the text and empties the field in one step, before the request. A second Enter
            // while the answer is pending then finds a blank name and sends nothing.
            std::string name = std::exchange(newTeam_, {});
            auth_.createTeam(name, report(toasts_, "字幕组已创建"));
        };
        return el("div")
            .cls("row")
            .cls("team-create")
            .child(el("input")
                       .attr("type", "text")
                       .attr("placeholder", "新字幕组名称")
                       .attr("aria-label", "新字幕组名称")
                       .style("width: 220px")
                       .value(newTeam_)
                       .onInput([this](const Event& e) { newTeam_ = e.value; })
                       .onKeyDown([create](const Event& e) {
                           if (isEnter(e)) create();
                       }))
            .child(button("创建字幕组", text::isBlank(newTeam_), [create](const Event&) { create(); }));
    }

    NodePtr teamCard(const Team& team, const User& current, bool admin) {
        const auto& users = auth_.users();
        // Null when the owner is not among the known users; the card then shows a dash, as it does
        // for an empty display name.
        const User* owner = findUser(users, team.ownerId);
        auto card = el("div").key(team.id).cls("team-card").attr("data-team", team.id);

        auto line = el("div").cls("team-card-head");
        line.child(nameField(team));
        line.child(el("span").cls("tag").text(std::to_string(team.memberIds.size()) + " 名成员"));
        line.child(el("span")
                       .cls("team-owner")
                       .text("所有者：" +
                             (owner && !owner->displayName.empty() ? owner->displayName : std::string("—"))));
        // The badge comes from the user's own roles and not from the member list. An administrator
        // looking at a team without having a role in it gets no badge.
        if (auto role = current.teamRoles.find(team.id); role != current.teamRoles.end()) {
            const std::string& r = role->second;
            if (r == "owner") line.child(el("span").cls("tag").cls("acc").text("我是所有者"));
            if (r == "admin") line.child(el("span").cls("tag").text("我是管理员"));
            if (r == "member") line.child(el("span").cls("tag").text("我是成员"));
        }
        // Narrower than the right to manage: a team's "admin" gets the card but not this button,
        // which is for system administrators and the owner.
        if (admin || team.ownerId == current.id)
            line.child(el("button")
                           .attr("type", "button")
                           .cls("btn")
                           .cls("danger")
                           .cls("team-delete")
                           .text("删除字幕组")
                           .onClick([this, id = team.id, name = team.name](const Event&) {
                               // Id and name are copied into the handler, as `team` may no longer
                               // exist when the button is pressed.
                               confirmDelete(id, name);
                           }));
        card.child(line);

        auto chips = el("div").cls("member-chips");
        for (const auto& memberId : team.memberIds)
            chips.child(memberChip(team, memberId, findUser(users, memberId)));
        card.child(chips);
        return card.child(addRow(team));
    }

    NodePtr nameField(const Team& team) {
        // Text being typed takes precedence over the stored name, so a render in the middle of an
        // edit does not put the old name back.
        auto pending = pendingNames_.find(team.id);
        const std::string shown = pending != pendingNames_.end() ? pending->second : team.name;
        // Holds the team's id, so that Enter in one card takes the focus from that card's field
        // and no other.
        const std::string ref = "team-name-" + team.id;
        return el("input")
            .attr("type", "text")
            .attr("aria-label", "字幕组名称")
            .title("改完名字后按回车或点空白处提交")
            .cls("team-name")
            .ref(ref)
            .value(shown)
            .onInput([this, id = team.id](const Event& e) { pendingNames_[id] = e.value; })
            .onKeyDown([this, ref](const Event& e) {
                // Enter just drops the focus, and the focusout handler does the renaming. Calling
                // rename() here as well would send the request twice.
                if (isEnter(e)) cx_.runtime.call(ref, "blur");
            })
            .on("focusout", [this, id = team.id](const Event&) { rename(id); });
    }

    // Runs whenever the name field loses focus, so it first has to sort out the cases with nothing
    // to send.
    void rename(const std::string& teamId) {
        auto pending = pendingNames_.find(teamId);
        // No entry means the field was entered and left without typing.
        if (pending == pendingNames_.end()) return;
        auto team = std::find_if(auth_.teams().begin(), auth_.teams().end(),
                                 [&](const Team& t) { return t.id == teamId; });
        // The team may have been deleted while its name was being edited, or the text typed back
        // to the stored name.
        if (team == auth_.teams().end() || pending->second == team->name) return;
        const std::string name = std::string(text::trim(pending->second));
        // A name of spaces alone is trimmed to nothing. Dropping the entry lets the field fall
        // back to the stored name.
        if (name.empty()) {
            pendingNames_.erase(pending);
            return;
        }
        // The typed name stays in the map until the answer, so the old one does not flash up in
        // between. It is then erased on failure too, which brings the stored name back. The
        // erasure goes by key because an iterator could be stale by then.
        auth_.renameTeam(teamId, name, report(toasts_, "字幕组名称已更新", guard_.guarded([this, teamId] {
                             pendingNames_.erase(teamId);
                             cx_.invalidate();
                         })));
    }

    void confirmDelete(const std::string& teamId, const std::string& name) {
        // The handler captures the provider and the toasts instead of `this`, so a confirmation
        // given after the view has closed still works without touching it.
        cx_.platform.dialogs.confirm(
            "确定删除「" + name + "」？组内成员关系会一并解除，本机项目数据不会被删。",
            [&auth = auth_, &toasts = toasts_, teamId](bool accepted) {
                if (accepted) auth.deleteTeam(teamId, report(toasts, "字幕组已删除"));
            });
    }

    NodePtr memberChip(const Team& team, const std::string& memberId, const User* user) {
        auto chip = el("span").key(memberId).cls("member-chip").attr("data-member", memberId);
        // A member missing from the user list is shown by the bare id, without buttons.
        if (!user) return chip.text(memberId);
        chip.child(el("span").text(user->displayName));
        // The owner's chip ends here, without a remove or transfer button. To take the owner out
        // of the team, ownership has to be given to another member first, whose chip has the
        // button for it.
        if (memberId == team.ownerId) return chip.child(el("span").cls("tag").cls("acc").text("主"));
        chip.child(el("button")
                       .attr("type", "button")
                       .cls("chip-btn")
                       .cls("chip-remove")
                       .title("移出字幕组")
                       .text("×")
                       .onClick([this, teamId = team.id, memberId](const Event&) {
                           auth_.removeMember(teamId, memberId, report(toasts_, "已移出该成员"));
                       }));
        return chip.child(el("button")
                              .attr("type", "button")
                              .cls("chip-btn")
                              .cls("chip-owner")
                              .title("设为所有者（原所有者降为管理员）")
                              .text("主")
                              .onClick([this, teamId = team.id, memberId](const Event&) {
                                  auth_.setTeamOwner(teamId, memberId, report(toasts_, "所有权已移交"));
                              }));
    }

    NodePtr addRow(const Team& team) {
        // The first render of a card creates an empty entry here. The reference serves for drawing
        // only; the handlers look the entry up again by team id, because a successful addition
        // erases it and would leave the reference dangling.
        std::string& pending = pendingMembers_[team.id];
        auto add = [this, teamId = team.id] {
            // An entry erased since the render is created again as an empty string, which the next
            // line turns away.
            const std::string name = std::string(text::trim(pendingMembers_[teamId]));
            if (name.empty()) return;
            // The toast part needs no guard, as it does not touch the view. The clearing does, as
            // it changes a member and asks for a new render.
            auth_.addMember(teamId, name,
                            [this, done = report(toasts_, "已把 " + name + " 加入该组"),
                             clear = guard_.guarded([this, teamId] {
                                 pendingMembers_.erase(teamId);
                                 cx_.invalidate();
                             })](AuthResult result) mutable {
                                // Read before the result is moved into done(), after which its
                                // content cannot be relied on.
                                const bool ok = result.ok;
                                done(std::move(result));
                                // After a failure the typed account name stays in the field, ready
                                // to be corrected.
                                if (ok) clear();
                            });
        };
        return el("div")
            .cls("row")
            .cls("member-add")
            .child(
                el("input")
                    .attr("type", "text")
                    .attr("placeholder", "输入要加入的账号名，如 xiaolin")
                    .attr("aria-label", "要加入的账号名")
                    .style("width: 240px")
                    .value(pending)
                    .onInput([this, teamId = team.id](const Event& e) { pendingMembers_[teamId] = e.value; })
                    .onKeyDown([add](const Event& e) {
                        if (isEnter(e)) add();
                    }))
            .child(button("添加成员", text::isBlank(pending), [add](const Event&) { add(); }))
            .child(el("span").cls("hint").text("对方需先在本站注册；添加后即可看到本组数据。"));
    }

    // --- rights ---

    NodePtr rightsPanel(const User& current) {
        // The built-in "guest" account is left out of the table, of the number in the title and of
        // the administrator count.
        std::vector<const User*> accounts;
        for (const auto& user : auth_.users())
            if (user.id != "guest") accounts.push_back(&user);
        // Counted once here and handed to each row, where it decides whether administrator rights
        // may be taken away.
        const auto adminCount =
            std::count_if(accounts.begin(), accounts.end(), [](const User* u) { return u->isAdmin; });

        // The columns must follow the order in which rightsRow() adds its cells: three before the
        // modules, one per module, and one for the delete button. Five modules would make nine
        // columns.
        std::vector<ui::kit::Column> columns{{"显示名"}, {"账号"}, {"管理员", "", "width: 90px"}};
        for (const auto& module : modules) columns.push_back({columnHead(module.label), "", "width: 78px"});
        columns.push_back({"", "", "width: 70px"});

        std::vector<NodePtr> rows;
        for (const User* user : accounts) rows.push_back(rightsRow(*user, current, adminCount));

        return panel("rights-panel", "成员权限（" + std::to_string(accounts.size()) + "）")
            .child(el("div")
                       .cls("section-desc")
                       .text("勾选即授予该模块的编辑权限（增 / 改 / "
                             "删），未勾选只能查看。管理员默认拥有全部权限，不受此表限制。"))
            .child(ui::kit::table("rights-table", columns, std::move(rows)))
            .child(el("div")
                       .cls("hint")
                       .cls("rights-foot")
                       .text("当前登录：")
                       .child(el("b").text(current.displayName))
                       .text("（" + current.username +
                             "）。删除账号会同时解除其全部组内关系，但不会删除本机项目文件。"));
    }

    NodePtr rightsRow(const User& user, const User& current, std::ptrdiff_t adminCount) {
        auto row = ui::kit::tableRow().key(user.id).attr("data-user", user.id);
        auto name = tableCell().child(el("b").text(user.displayName));
        if (user.id == current.id) name.child(el("span").cls("tag").cls("acc").text("我"));
        row.child(name);
        row.child(tableCell().cls("muted").text(user.username));

        // With a single administrator left, that one's box is disabled, while the boxes of the
        // others stay usable. Ticking one of them raises the count to 2 and unlocks the first box
        // at the next render.
        const bool lastAdmin = adminCount <= 1;
        auto adminBox = el("input")
                            .attr("type", "checkbox")
                            .attr("aria-label", "管理员")
                            .cls("admin-box")
                            .checked(user.isAdmin)
                            .flag("disabled", user.isAdmin && lastAdmin)
                            .onChange([this, id = user.id, lastAdmin](const Event& e) {
                                // The check box reports its new state as text, with "1" for
                                // ticked.
                                const bool on = e.value == "1";
                                // Repeats the rule of the disabled flag in the handler, with the
                                // count from the render: removing the right is refused, granting
                                // it goes on.
                                if (!on && lastAdmin) return;
                                auth_.updateUser(id, {.isAdmin = on}, report(toasts_, "管理员状态已更新"));
                            });
        if (user.isAdmin && lastAdmin) adminBox.title("至少保留一名管理员");
        row.child(tableCell().child(adminBox));

        for (const auto& module : modules) {
            // A module without an entry in the map counts as not granted, so new accounts need no
            // entries. For an administrator each box is shown ticked and locked, whatever the map
            // says.
            auto it = user.perms.find(std::string(module.key));
            auto box = el("input")
                           .attr("type", "checkbox")
                           .attr("aria-label", std::string(module.label))
                           .attr("data-module", std::string(module.key))
                           .checked(user.isAdmin || (it != user.perms.end() && it->second))
                           .flag("disabled", user.isAdmin)
                           .onChange([this, id = user.id, key = std::string(module.key)](const Event& e) {
                               grant(id, key, e.value == "1");
                           });
            if (user.isAdmin) box.title("管理员默认拥有全部权限");
            row.child(tableCell().cls("center").child(box));
        }

        auto last = tableCell();
        // Neither administrators nor the user's own row get a delete button. To delete another
        // administrator, the administrator box has to be cleared first.
        if (!user.isAdmin && user.id != current.id)
            last.child(el("button")
                           .attr("type", "button")
                           .cls("btn")
                           .cls("danger")
                           .cls("user-delete")
                           .text("删除")
                           .onClick([this, id = user.id](const Event&) {
                               auth_.removeUser(id, report(toasts_, "账号已删除"));
                           }));
        return row.child(last);
    }

    // Changes one module's right. The update carries the whole map, so it is built from the user's
    // rights at the moment of the click; a map kept from the render could undo a right changed in
    // the meantime.
    void grant(const std::string& userId, const std::string& key, bool on) {
        const User* user = findUser(auth_.users(), userId);
        // The account may have been deleted after the row was drawn.
        if (!user) return;
        // This must be a copy: the provider's own data is not edited here but changed through
        // updateUser().
        auto perms = user->perms;
        perms[key] = on;
        auth_.updateUser(userId, {.perms = std::move(perms)}, report(toasts_, "权限已更新"));
    }

    // --- the signed-in user's own account ---

    NodePtr accountPanel(const User& current) {
        // An absent ownName_ means the field was not touched and shows the stored name. A typed
        // empty string is a value of its own, so clearing the field does not make the old name
        // jump back.
        const std::string shownName = ownName_.value_or(current.displayName);
        // Spaces around the name do not count as a change: with "Lin" stored, typing "Lin " leaves
        // the button disabled.
        const bool nameUnchanged = text::trim(shownName) == current.displayName;
        auto saveName = [this, nameUnchanged] {
            if (nameUnchanged || !auth_.current()) return;
            // Once answered, the typed text is dropped in either case: the field then shows the
            // stored name, which is the new one after a success and the old one after a failure.
            auth_.updateUser(auth_.current()->id, {.displayName = std::string(text::trim(*ownName_))},
                             report(toasts_, "显示名已更新", guard_.guarded([this] {
                                 ownName_.reset();
                                 cx_.invalidate();
                             })));
        };
        auto out = panel("account-panel", "我的账号");
        out.child(
            el("div")
                .cls("section-desc")
                .text("当前账号 " + current.username +
                      "。显示名用于组内署名；改密码需先输入当前密码，改后其他设备上的登录需重新登录。"));
        out.child(
            el("div")
                .cls("row")
                .child(ui::kit::field("显示名", el("input")
                                                    .attr("type", "text")
                                                    .attr("maxlength", "24")
                                                    .attr("aria-label", "显示名")
                                                    .cls("own-name")
                                                    .style("width: 220px")
                                                    .value(shownName)
                                                    .onInput([this](const Event& e) { ownName_ = e.value; })
                                                    .onKeyDown([saveName](const Event& e) {
                                                        if (isEnter(e)) saveName();
                                                    })))
                .child(button("保存显示名", nameUnchanged, [saveName](const Event&) { saveName(); })));

        out.child(el("h4").text("修改密码"));
        // Builds one password input. The handler keeps a reference to `text`, so only strings that
        // live as long as the view may be passed, as the three members below are.
        auto field = [this](const char* label, std::string& text, const char* placeholder,
                            const char* autocomplete) {
            return ui::kit::field(label, el("input")
                                             .attr("type", "password")
                                             .attr("placeholder", placeholder)
                                             .attr("autocomplete", autocomplete)
                                             .attr("aria-label", label)
                                             .style("width: 180px")
                                             .value(text)
                                             .onInput([&text](const Event& e) { text = e.value; })
                                             .onKeyDown([this](const Event& e) {
                                                 // Enter in any of the three fields submits the whole
                                                 // change.
                                                 if (isEnter(e)) changePassword();
                                             }));
        };
        out.child(el("div")
                      .cls("row")
                      .cls("password-row")
                      .child(field("当前密码", currentPassword_, "当前密码", "current-password"))
                      .child(field("新密码", newPassword_, "至少 6 位", "new-password"))
                      .child(field("确认新密码", confirmation_, "再输入一次", "new-password"))
                      .child(button(passwordBusy_ ? "请稍候…" : "修改密码", passwordBusy_,
                                    [this](const Event&) { changePassword(); })));
        // Holds what the check before the request found; the provider's own answer appears as a
        // toast.
        if (!passwordMessage_.empty())
            out.child(el("div").cls("warn-box").cls("password-message").text(passwordMessage_));
        return out;
    }

    void changePassword() {
        // The disabled button is not enough to prevent a second request, since Enter in a field
        // comes here directly.
        if (passwordBusy_ || !auth_.current()) return;
        // Removes the message of the previous attempt, so that it does not stay beside a request
        // that passed the check.
        passwordMessage_.clear();
        // A problem found here ends the attempt before anything is sent, and the typed passwords
        // stay in their fields.
        if (auto problem = passwordChangeProblem(currentPassword_, newPassword_, confirmation_)) {
            passwordMessage_ = *problem;
            return;
        }
        // Set before the call, so that an answer given while updateUser() is still running clears
        // it afterwards and not beforehand, which would leave the form locked.
        passwordBusy_ = true;
        auth_.updateUser(auth_.current()->id, {.password = newPassword_, .currentPassword = currentPassword_},
                         [done = report(toasts_, "密码已修改"), after = guard_.guarded([this](bool ok) {
                             passwordBusy_ = false;
                             // After a failure the fields keep their text, so that a mistyped
                             // current password can be corrected without entering all three again.
                             if (ok) {
                                 currentPassword_.clear();
                                 newPassword_.clear();
                                 confirmation_.clear();
                             }
                             cx_.invalidate();
                         })](AuthResult result) mutable {
                             // The flag is saved first because done() takes the result over;
                             // after() then unlocks the form whatever the outcome.
                             const bool ok = result.ok;
                             done(std::move(result));
                             after(ok);
                         });
    }

    ui::ViewContext& cx_;
    // Both are owned outside the view and outlive it, which lets callbacks hold them directly.
    AuthProvider& auth_;
    ToastList& toasts_;
    std::string newTeam_;
    // Unsent text by team id, so that each card keeps its own draft; the map below does the same
    // for the account names to add.
    std::map<std::string, std::string> pendingNames_;
    std::map<std::string, std::string> pendingMembers_;
    std::optional<std::string> ownName_;
    std::string currentPassword_, newPassword_, confirmation_, passwordMessage_;
    bool passwordBusy_ = false;
    // Declared last and therefore destroyed first, before the members that the wrapped callbacks
    // would use.
    platform::LifetimeGuard guard_;
};

}  // namespace

std::unique_ptr<ui::View> makeTeamView(ui::ViewContext& cx) { return std::make_unique<TeamView>(cx); }

}  // namespace qelvo::views::team
