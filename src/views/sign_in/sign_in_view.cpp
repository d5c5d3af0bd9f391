/*
 * Shows sign-in and registration on one card and carries the user from the typed fields to an
 * answer from the auth service. A render first follows the mode passed in from outside, then
 * starts the group fetch if registration is shown, and builds the blocks from the members.
 * Submitting checks the input locally, marks the screen busy and sends a login or a registration;
 * both answers end in answered, which changes the route or shows a message. The text inputs write
 * directly into the members, so what was typed survives a change of mode or identity.
 */
#include "views/sign_in/sign_in_view.h"

#include "auth/account_rules.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"

#include <algorithm>

namespace qelvo::views::sign_in {

using auth::ApiError;
using auth::AuthResult;
using auth::GroupSummary;
using auth::loginProblem;
using auth::RegisterForm;
using auth::registerProblem;

using ui::el;
using ui::Event;
using ui::NodePtr;

namespace {

bool isEnter(const Event& e) { return e.key == "Enter"; }

NodePtr blockHead(const char* title, const char* hint) {
    return el("div")
        .cls("auth-block-head")
        .child(el("b").text(title))
        .child(el("span").cls("hint").text(hint));
}

}  // namespace

// The mode is asked through the member registerMode_, as the parameter has already been moved
// from. Members are initialised in the order of their declaration, so the class has to declare
// registerMode_ before passedRegister_, and that one before registering_.
AuthScreen::AuthScreen(ui::ViewContext& cx, std::function<bool()> registerMode,
                       std::function<void(std::string_view route)> setRoute)
    : cx_(cx),
      registerMode_(std::move(registerMode)),
      setRoute_(std::move(setRoute)),
      passedRegister_(registerMode_()),
      registering_(passedRegister_) {}

// Compares with the mode last passed, not with the one shown, so that a tab click is not undone
// while the outside still reports the old mode. For example, after a click on the register tab
// registering_ is true while the passed mode may still be false; it equals passedRegister_, so
// nothing is reset. Only a real change of the passed mode takes over and clears the message.
void AuthScreen::followPassedMode() {
    const bool passed = registerMode_();
    if (passed == passedRegister_) return;
    passedRegister_ = passed;
    registering_ = passed;
    message_.clear();
}

// Fetched at most once per showing: the first time register mode is entered.
void AuthScreen::loadGroupsOnce() {
    // Nothing here sets the status back to Idle, so a failed fetch is not repeated when the user
    // leaves register mode and returns.
    if (!registering_ || groupsStatus_ != Groups::Idle) return;
    // Set before the request, so that a render in the meantime does not start a second one and an
    // answer that came at once would not be overwritten.
    groupsStatus_ = Groups::Loading;
    // The callback uses `this` and must not run once the screen is gone. Like the login and
    // registration callbacks, it is therefore passed through guard_.
    cx_.auth.fetchGroups(guard_.guarded([this](std::variant<std::vector<GroupSummary>, ApiError> answer) {
        if (auto* list = std::get_if<std::vector<GroupSummary>>(&answer)) {
            groups_ = std::move(*list);
            groupsStatus_ = Groups::Ok;
        } else {
            groupsStatus_ = Groups::Fail;
        }
        // Needed for success and failure alike, since the group field shows the syncing text until
        // it is drawn again.
        cx_.invalidate();
    }));
}

// Switches at once and also reports the route, so the screen does not wait for the outside to pass
// the new mode back. Only the message is cleared; the typed fields stay.
void AuthScreen::setMode(bool registering) {
    registering_ = registering;
    message_.clear();
    setRoute_(registering ? "register" : "login");
}

void AuthScreen::submit() {
    // The disabled button is not enough here, because Enter in a text field also calls submit and
    // would send a second request while one is pending.
    if (busy_) return;
    message_.clear();
    if (!registering_) {
        // A problem found locally ends the attempt before busy_ is set, so the form stays usable
        // and no request is sent.
        if (auto problem = loginProblem(username_, password_)) {
            message_ = *problem;
            return;
        }
        // Has to come before the call: answered resets it, and setting it afterwards could leave
        // the form locked if the answer came during the call.
        busy_ = true;
        cx_.auth.login(username_, password_,
                       guard_.guarded([this](AuthResult result) { answered(result, "登录失败"); }));
        return;
    }
    const bool member = identity_ == "member";
    // The group id and the group name are both passed along with the identity; the display name is
    // not part of this check.
    if (auto problem =
            registerProblem({username_, password_, confirmation_, identity_, groupId_, groupName_})) {
        message_ = *problem;
        return;
    }
    busy_ = true;
    // Both group fields start absent and exactly one is filled. A user who typed a group name as
    // manager and then switched to member with group "g1" sends only the id "g1", although the
    // name is still in groupName_.
    RegisterForm form{username_, password_, displayName_, identity_, std::nullopt, std::nullopt};
    if (member)
        form.groupId = groupId_;
    else
        form.groupName = groupName_;
    cx_.auth.registerAccount(form,
                             guard_.guarded([this](AuthResult result) { answered(result, "注册失败"); }));
}

// The common end of login and registration. The busy mark is lifted whatever the result, so a
// refused user can try again. The server's message is preferred, and the fallback is used only
// when that message is empty.
void AuthScreen::answered(const AuthResult& result, const char* fallback) {
    busy_ = false;
    if (result.ok)
        setRoute_("app");
    else
        message_ = result.msg.empty() ? fallback : result.msg;
    cx_.invalidate();
}

NodePtr AuthScreen::render() {
    // Has to run before loadGroupsOnce, which reads registering_: if the passed mode has just
    // become register, the group fetch then starts in this same render.
    followPassedMode();
    loadGroupsOnce();

    auto card = el("div").cls("auth-card").cls("register", registering_);
    card.child(
        el("div")
            .cls("auth-brand")
            .child(el("img").cls("auth-logo").attr("src", "./logo-mark.png").attr("alt", "QELVO Tools"))
            .child(el("div").cls("auth-title").text("Tarnel·字幕协同工作台"))
            .child(el("div").cls("auth-sub").text("网页 / Windows 通用")));
    card.child(tabs());
    if (registering_) card.child(identityBlock());
    card.child(accountBlock());
    if (!message_.empty()) card.child(el("div").cls("warn-box").cls("auth-message").text(message_));
    // While a request is pending the waiting text wins over both modes' labels and the button is
    // disabled.
    card.child(el("button")
                   .attr("type", "button")
                   .cls("btn")
                   .cls("primary")
                   .cls("auth-submit")
                   .flag("disabled", busy_)
                   .text(busy_          ? "请稍候…"
                         : registering_ ? "注 册 并 进 入"
                                        : "登 录")
                   .onClick([this](const Event&) { submit(); }));
    card.child(el("button")
                   .attr("type", "button")
                   .cls("btn")
                   .cls("ghost")
                   .cls("auth-guest")
                   .text("游客只读体验（无需账号）")
                   .onClick([this](const Event&) { cx_.auth.loginGuest(); }));
    if (!registering_)
        card.child(el("div")
                       .cls("note")
                       .cls("auth-hint")
                       .text("首次部署请用初始管理员账号登录，随后在「团队与权限」里改掉密码。"));
    return el("div").cls("auth-screen").child(card);
}

NodePtr AuthScreen::tabs() {
    // The tab's own mode is compared with registering_ for both the highlight and aria-selected,
    // so the two cannot disagree.
    auto tab = [this](const char* label, bool registering) {
        return el("button")
            .attr("type", "button")
            .attr("role", "tab")
            .attr("aria-selected", registering_ == registering ? "true" : "false")
            .cls("auth-tab")
            .cls("on", registering_ == registering)
            .text(label)
            .onClick([this, registering](const Event&) { setMode(registering); });
    };
    return el("div")
        .cls("auth-tabs")
        .attr("role", "tablist")
        .child(tab("登录", false))
        .child(tab("注册", true));
}

NodePtr AuthScreen::identityBlock() {
    // A click changes the identity and clears the message, which may concern the group field of
    // the other identity. The handler keeps the identity as a string of its own.
    auto card = [this](const char* identity, const char* title, const char* description) {
        return el("button")
            .attr("type", "button")
            .attr("aria-pressed", identity_ == identity ? "true" : "false")
            .cls("id-card")
            .cls("on", identity_ == identity)
            .child(el("b").text(title))
            .child(el("span").text(description))
            .onClick([this, identity = std::string(identity)](const Event&) {
                identity_ = identity;
                message_.clear();
            });
    };
    auto block = el("div").cls("auth-block");
    block.child(blockHead("选择身份", "决定你在这个系统里的权限范围"));
    block.child(
        el("div")
            .cls("id-cards")
            .child(card("member", "组成员", "加入已有字幕组，参与制作。组名从服务器同步，找不到可新建。"))
            .child(card("manager", "组管理", "字幕组创建者或管理员，可管理成员、权限与组内全部模块。")));
    // Shows the one group input that submit will use for this identity: a choice among existing
    // groups for a member, a free name for a manager.
    if (identity_ == "member")
        block.child(groupField());
    else
        block.child(textField("字幕组名称", groupName_, "如：Tarnel字幕组", "text", "off", 40))
            .child(el("div")
                       .cls("field-hint")
                       .text("注册后你会是该组所有者，拥有全部模块权限，也能邀请成员、移交所有权。组名不可与"
                             "已有组重复。"));
    return block;
}

// Shows what the fetch status allows: a waiting text, a failure notice, an offer to create a group
// when the list is empty, or the chooser. The first three return early, so the code after them can
// rely on a loaded list with at least one group.
NodePtr AuthScreen::groupField() {
    auto field = el("div").cls("field").cls("auth-group").child(el("label").text("加入哪个字幕组"));
    switch (groupsStatus_) {
        // Treated like Loading. When render reaches this point in register mode, loadGroupsOnce
        // has already moved the status on from Idle.
        case Groups::Idle:
        case Groups::Loading:
            return field.child(el("div").cls("hint").text("正在同步服务器上的字幕组…"));
        case Groups::Fail:
            return field.child(el("div")
                                   .cls("warn-box")
                                   .text("组名同步失败，服务器暂时连不上。你仍可切换到「组管理」先建组，稍后"
                                         "再加入别人的组。"));
        case Groups::Ok:
            break;
    }
    if (groups_.empty())
        return field.child(el("div")
                               .cls("auth-no-groups")
                               .child(el("span").text("系统里还没有任何字幕组，没有可加入的组。"))
                               .child(el("button")
                                          .attr("type", "button")
                                          .cls("btn")
                                          .text("改为创建一个字幕组")
                                          .onClick([this](const Event&) {
                                              identity_ = "manager";
                                              message_.clear();
                                          })));
    std::vector<ui::kit::SelectOption> options;
    // A group "ABC" with 5 members is offered as "ABC · 5 人"; the id is what gets stored on
    // choosing.
    for (const auto& group : groups_)
        options.push_back({group.id, group.name + " · " + std::to_string(group.members) + " 人"});
    // Is end() when nothing has been chosen yet or the chosen id is not in the list. The hint
    // below tests for that before it reads the name.
    auto chosen =
        std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g.id == groupId_; });
    field.child(ui::kit::GlassSelect{
        .value = groupId_,
        .options = std::move(options),
        .onChange = [this](const std::string& id) { groupId_ = id; },
        .title = "服务器上已有的字幕组",
        .placeholder = "选择字幕组…",
    });
    return field.child(
        el("div")
            .cls("field-hint")
            .text(chosen != groups_.end()
                      ? "将以普通成员身份加入「" + chosen->name + "」，由该组管理员分配压制 / QC / 封装权限。"
                      : "列表会实时同步服务器上已有的组名，找不到就切到「组管理」新建一个。"));
}

// Login and registration share the account and password members, so both values are kept when the
// user changes tabs; registration adds the display name and the confirmation.
NodePtr AuthScreen::accountBlock() {
    auto block = el("div").cls("auth-block");
    if (registering_) block.child(blockHead("账号信息", "账号用于登录，显示名用于组内署名"));
    block.child(textField("账号", username_, registering_ ? "2–24 位中英文 / 数字 / 下划线" : "用户名",
                          "text", "username"));
    if (registering_)
        block.child(textField("显示名（可选）", displayName_, "如：翻译-小林", "text", "nickname", 24));
    // The autocomplete value tells a browser's password manager whether to fill in a stored
    // password or to offer a new one.
    block.child(textField("密码", password_, registering_ ? "至少 6 位" : "密码", "password",
                          registering_ ? "new-password" : "current-password"));
    if (registering_)
        block.child(textField("确认密码", confirmation_, "再输入一次", "password", "new-password"));
    return block;
}

// Builds a labelled input that writes into `text` by reference, so `text` has to be a member or
// something else that outlives the node. Enter submits the form from any input made here.
NodePtr AuthScreen::textField(const char* label, std::string& text, const char* placeholder, const char* type,
                              const char* autocomplete, int maxLength) {
    auto input = el("input")
                     .attr("type", type)
                     .attr("placeholder", placeholder)
                     .attr("autocomplete", autocomplete)
                     .attr("aria-label", label)
                     .value(text)
                     .onInput([&text](const Event& e) { text = e.value; })
                     .onKeyDown([this](const Event& e) {
                         if (isEnter(e)) submit();
                     });
    // Zero or less sets no limit. With 24 the browser stops typing at 24 UTF-16 code units, which
    // is not the same as 24 visible characters for some emoji.
    if (maxLength > 0) input.attr("maxlength", std::to_string(maxLength));
    return ui::kit::field(label, input);
}

}  // namespace qelvo::views::sign_in
