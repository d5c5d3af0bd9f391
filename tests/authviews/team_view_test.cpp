// The team and permissions view through the UI runtime, against a real
// server on 127.0.0.1 with a real SQLite file.
#include "views/team/team_view.h"
#include "harness.h"

namespace qelvo::authviews {
namespace {

using namespace testing;

// Drives the team and permissions screen against a real server and checks both the page and the
// lists in the session holder. The fixture signs one account in on the holder the view uses;
// further accounts are registered through a holder of their own, and reload() brings them into the
// view's lists. Lookups go through a team's card, a member's chip or an account's row, because the
// same buttons and labels repeat across them. toastOf() runs an action and waits for its toast,
// which is the sign that the answer has come and the new state can be checked.
struct Teams {
    platform::VirtualTimeDispatcher ui;
    TestServer server;
    ViewHarness h{ui, server.baseUrl()};

    Teams() { h.start(); }

    // Signs `username` in on the holder the view uses, and shows the view.
    void signInAndShow(const std::string& username, const std::string& password) {
        auto result = h.provider.await([&](auto done) { h.auth().login(username, password, done); });
        // A failure leaves this helper before the view is shown, but the calling test goes on.
        ASSERT_TRUE(result.ok) << result.msg;
        h.show("team");
    }
    void showAsAdmin() { signInAndShow("admin", TestServer::adminPassword); }

    // An account made on another device: registering through another holder.
    std::string registerAccount(const std::string& username, const std::string& identity,
                                const std::string& group, const std::string& password = "123456") {
        // A holder of its own keeps this registration from replacing the session the view is
        // using; both talk to the same server.
        ProviderFixture other(ui, server.baseUrl());
        auto& holder = other.start();
        // Filled by position; the display name repeats the user name, which is why the owner line
        // and chips later read "xiaolin". A member names an existing group by its id, while
        // another identity gives the name of a group to create.
        auth::RegisterForm form{username, password, username, identity, std::nullopt, std::nullopt};
        if (identity == "member")
            form.groupId = group;
        else
            form.groupName = group;
        auto result = other.await([&](auto done) { holder.registerAccount(form, done); });
        EXPECT_TRUE(result.ok) << result.msg;
        // Has to be read before the logout ends the session. It stays empty if the registration
        // failed.
        std::string id = holder.current() ? holder.current()->id : "";
        holder.logout();
        return id;
    }
    void reload() {
        bool done = false;
        h.auth().refresh([&] { done = true; });
        ASSERT_TRUE(h.until([&] { return done; }));
        h.rerender();
    }

    std::string teamId(const std::string& name) {
        for (const auto& team : h.auth().teams())
            if (team.name == name) return team.id;
        return "";
    }
    // Points into the holder's own list, so use it at once and do not keep it over an action that
    // may replace the list.
    const auth::User* user(const std::string& username) {
        for (const auto& u : h.auth().users())
            if (u.username == username) return &u;
        return nullptr;
    }
    const MountedNode* card(const std::string& name) {
        const std::string id = teamId(name);
        return h.one([id](const Node& n) { return attrIs(n, "data-team", id); });
    }
    // The null check matters: the harness takes a null start as the whole tree, so a missing card
    // would otherwise match the same button in another team's card.
    const MountedNode* in(const MountedNode* from, const Match& match) {
        return from ? h.one(match, from) : nullptr;
    }
    const MountedNode* chip(const std::string& team, const std::string& memberId) {
        return in(card(team), [memberId](const Node& n) { return attrIs(n, "data-member", memberId); });
    }
    const MountedNode* rightsRow(const std::string& userId) {
        return h.one([userId](const Node& n) { return n.tag == "tr" && attrIs(n, "data-user", userId); });
    }
    // Waits for the newest toast and gives it as "title|body".
    std::string nextToast(std::size_t before) {
        EXPECT_TRUE(
            h.until([&] { return h.toasts.toasts().size() > before || h.toasts.toasts().size() == 3; }));
        auto titles = h.toastTitles();
        return titles.empty() ? "" : titles.back();
    }
    std::size_t toastCount() { return h.toasts.toasts().size(); }
    // Runs `act` and waits for the toast it raises.
    template <class Act>
    std::string toastOf(Act act) {
        // New toasts are told by id, not by count, which could stay level if an old toast left as
        // the new one came. With no toast yet the mark is 0, so the first id must be above 0 and
        // later ones must grow.
        const std::uint64_t last = h.toasts.toasts().empty() ? 0 : h.toasts.toasts().back().id;
        act();
        EXPECT_TRUE(
            h.until([&] { return !h.toasts.toasts().empty() && h.toasts.toasts().back().id > last; }));
        // Brings the tree up to date with the answer, so that lookups after toastOf() see the new
        // state.
        h.rerender();
        auto titles = h.toastTitles();
        return titles.empty() ? "" : titles.back();
    }
};

Match buttonText(const std::string& text) { return byText("button", text); }

TEST(TeamView, AnAdministratorSeesEveryTeamAndTheRightsTable) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    // Gives the numbers checked below: two teams (built-in and 甲组), three accounts (admin,
    // zuzhang, xiaolin) and two members in the built-in team (admin, xiaolin).
    t.registerAccount("zuzhang", "manager", "甲组");
    const std::string xiaolin = t.registerAccount("xiaolin", "member", "t_qelvo");
    t.showAsAdmin();
    t.reload();

    EXPECT_EQ(t.h.text([](const Node& n) { return n.tag == "h3" && textOf(n).starts_with("全部字幕组"); }),
              "全部字幕组（2）");
    for (const char* name : {"Tarnel字幕组", "甲组"}) {
        ASSERT_NE(t.card(name), nullptr) << name;
        EXPECT_NE(t.in(t.card(name), buttonText("删除字幕组")), nullptr) << name;
    }
    // The administrator owns the built-in team and has no role in 甲组.
    EXPECT_NE(t.in(t.card("Tarnel字幕组"), byText("span", "我是所有者")), nullptr);
    EXPECT_EQ(t.in(t.card("甲组"), [](const Node& n) { return textOf(n).starts_with("我是"); }), nullptr);
    // text() takes the first match in document order, so this reads the owner line of the built-in
    // team.
    EXPECT_EQ(t.h.text([](const Node& n) { return hasClass(n, "team-owner"); }), "所有者：管理员");
    EXPECT_NE(t.in(t.card("Tarnel字幕组"), byText("span", "2 名成员")), nullptr);

    EXPECT_EQ(t.h.text([](const Node& n) { return n.tag == "h3" && textOf(n).starts_with("成员权限"); }),
              "成员权限（3）");
    // Nodes come in document order, so the comparison also fixes the order of the columns: three
    // for the account, seven for modules and one without a heading.
    auto heads = t.h.all([](const Node& n) { return n.tag == "th"; });
    std::vector<std::string> headTexts;
    for (auto* th : heads) headTexts.push_back(textOf(*th->node));
    EXPECT_EQ(headTexts,
              (std::vector<std::string>{"显示名", "账号", "管理员", "项目/流水线", "片源/光盘", "翻译协作",
                                        "字幕编辑", "编码压制", "质检 QC", "封装发布", ""}));

    const auto* adminRow = t.rightsRow("admin");
    ASSERT_NE(adminRow, nullptr);
    const auto* adminBox = t.in(adminRow, byClass("admin-box"));
    EXPECT_TRUE(t.h.disabled(adminBox));
    EXPECT_EQ(*adminBox->node->attr("title"), "至少保留一名管理员");
    const auto* moduleBox = t.in(adminRow, [](const Node& n) { return attrIs(n, "data-module", "qc"); });
    EXPECT_TRUE(t.h.disabled(moduleBox));
    EXPECT_EQ(moduleBox->node->value, "1");
    EXPECT_EQ(*moduleBox->node->attr("title"), "管理员默认拥有全部权限");
    EXPECT_NE(t.in(adminRow, byText("span", "我")), nullptr);
    EXPECT_EQ(t.in(adminRow, buttonText("删除")), nullptr);
    EXPECT_NE(t.in(t.rightsRow(xiaolin), buttonText("删除")), nullptr);
    EXPECT_EQ(t.h.text(byClass("rights-foot")),
              "当前登录：管理员（admin）。删除账号会同时解除其全部组内关系，但不会删除本机项目文件。");

    // Taking the flag away from the only administrator sends nothing.
    const auto before = t.toastCount();
    // The event goes straight to the runtime, past the disabled state that would stop it in a
    // browser, so the refusal must come from the code behind the box.
    t.h.change(adminBox, false);
    t.h.settle();
    EXPECT_EQ(t.toastCount(), before);
    EXPECT_TRUE(t.user("admin")->isAdmin);
}

TEST(TeamView, ATeamAdminManagesMembersButCannotDeleteAndAMemberIsTurnedAway) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    t.registerAccount("zuzhang", "manager", "甲组");
    const std::string xiaolin = t.registerAccount("xiaolin", "member", "t_qelvo");

    // The owner hands 甲组 to xiaolin and becomes its admin.
    t.signInAndShow("zuzhang", "123456");
    EXPECT_NE(t.in(t.card("甲组"), buttonText("删除字幕组")), nullptr);
    EXPECT_NE(t.in(t.card("甲组"), byText("span", "我是所有者")), nullptr);
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(t.in(t.card("甲组"), byLabel("要加入的账号名")), "xiaolin");
        t.h.click(t.in(t.card("甲组"), buttonText("添加成员")));
    }),
              "已把 xiaolin 加入该组");
    EXPECT_EQ(t.toastOf([&] { t.h.click(t.in(t.chip("甲组", xiaolin), byClass("chip-owner"))); }),
              "所有权已移交");

    EXPECT_EQ(t.h.text([](const Node& n) { return n.tag == "h3"; }), "我管理的字幕组（1）");
    EXPECT_EQ(t.card("Tarnel字幕组"), nullptr);
    // Deleting was offered to zuzhang as the owner above; as a mere team admin the account keeps
    // the card but loses this button.
    EXPECT_EQ(t.in(t.card("甲组"), buttonText("删除字幕组")), nullptr);
    EXPECT_NE(t.in(t.card("甲组"), byText("span", "我是管理员")), nullptr);
    EXPECT_EQ(t.h.text(byClass("team-owner")), "所有者：xiaolin");
    EXPECT_FALSE(t.h.has(byClass("rights-panel")));
    // The new owner's chip carries 主 and no buttons; the others keep theirs.
    EXPECT_EQ(t.in(t.chip("甲组", xiaolin), byClass("chip-btn")), nullptr);
    EXPECT_EQ(textOf(*t.chip("甲组", xiaolin)->node), "xiaolin主");
    // This is the signed-in account's own chip: a team admin can remove itself, the owner cannot
    // be removed.
    EXPECT_NE(t.in(t.chip("甲组", t.user("zuzhang")->id), byClass("chip-remove")), nullptr);

    // A plain member gets the heading and the warning only.
    t.h.auth().logout();
    t.signInAndShow("xiaolin", "123456");
    t.h.auth().logout();
    // A second fixture has its own server, so chengyuan is a plain member of the built-in team and
    // holds no role elsewhere.
    Teams member;
    member.registerAccount("chengyuan", "member", "t_qelvo");
    member.signInAndShow("chengyuan", "123456");
    EXPECT_EQ(member.h.text([](const Node& n) { return n.tag == "h1"; }), "团队与权限");
    EXPECT_EQ(member.h.text(byClass("warn-box")),
              "这里只有系统管理员或字幕组的所有者 / 管理员可以访问。你的账号暂无管理权限。");
    EXPECT_FALSE(member.h.has(byClass("teams-panel")));
    EXPECT_FALSE(member.h.has(byClass("account-panel")));
}

TEST(TeamView, CreateRenameAndDeleteATeam) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    t.showAsAdmin();
    // A function rather than a stored pointer, because a render may replace the node between two
    // steps.
    auto newTeamField = [&] { return t.h.one(byLabel("新字幕组名称")); };
    auto createButton = [&] { return t.h.one(buttonText("创建字幕组")); };

    t.h.type(newTeamField(), "   ");
    EXPECT_TRUE(t.h.disabled(createButton()));
    // Enter does not pass through the disabled button, so the blank name has to be refused on this
    // path too.
    t.h.press(newTeamField(), "Enter");
    t.h.settle();
    EXPECT_EQ(t.toastCount(), 0u);

    EXPECT_EQ(t.toastOf([&] {
        t.h.type(newTeamField(), "乙组");
        t.h.click(createButton());
        EXPECT_EQ(newTeamField()->node->value, "");  // emptied at once
    }),
              "字幕组已创建");
    ASSERT_NE(t.card("乙组"), nullptr);
    // The name is now taken, so the server refuses it. toastTitles() joins title and body with
    // "|". The field is emptied here as well, before the refusal is known.
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(newTeamField(), "乙组");
        t.h.press(newTeamField(), "Enter");
        EXPECT_EQ(newTeamField()->node->value, "");
    }),
              "操作失败|字幕组名称已被占用，请换一个");

    auto nameField = [&](const std::string& team) { return t.in(t.card(team), byClass("team-name")); };
    EXPECT_EQ(*nameField("乙组")->node->attr("title"), "改完名字后按回车或点空白处提交");
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(nameField("乙组"), "  丙组  ");
        // Leaving the field submits. The holder keeps the old name until the server answers, so
        // the card is still found under 乙组.
        t.h.leave(nameField("乙组"));
    }),
              "字幕组名称已更新");
    ASSERT_NE(t.card("丙组"), nullptr);
    EXPECT_EQ(nameField("丙组")->node->value, "丙组");

    // Emptied: the team's name comes back and nothing is sent.
    const auto before = t.toastCount();
    t.h.type(nameField("丙组"), "  ");
    t.h.leave(nameField("丙组"));
    EXPECT_EQ(nameField("丙组")->node->value, "丙组");
    t.h.settle();
    EXPECT_EQ(t.toastCount(), before);
    // Only surrounding spaces differ: sent trimmed, reported as a rename.
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(nameField("丙组"), " 丙组 ");
        t.h.leave(nameField("丙组"));
    }),
              "字幕组名称已更新");

    // Declined: nothing is sent. Consented: the team goes.
    t.h.dialogs.answers = {false};
    // The scripted answers are used up one per question, so the later deletion needs an answer of
    // its own.
    t.h.click(t.in(t.card("丙组"), buttonText("删除字幕组")));
    t.h.settle();
    ASSERT_EQ(t.h.dialogs.asked.size(), 1u);
    EXPECT_EQ(t.h.dialogs.asked[0], "确定删除「丙组」？组内成员关系会一并解除，本机项目数据不会被删。");
    EXPECT_FALSE(t.teamId("丙组").empty());
    t.h.dialogs.answers = {true};
    EXPECT_EQ(t.toastOf([&] { t.h.click(t.in(t.card("丙组"), buttonText("删除字幕组"))); }), "字幕组已删除");
    EXPECT_TRUE(t.teamId("丙组").empty());
    EXPECT_EQ(t.card("丙组"), nullptr);
}

TEST(TeamView, AddAndRemoveMembersAndHandOverOwnership) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    const std::string xiaolin = t.registerAccount("xiaolin", "member", "t_qelvo");
    t.showAsAdmin();
    // The toast's text is not checked; the wrapper is used to wait until the team exists.
    t.toastOf([&] {
        t.h.type(t.h.one(byLabel("新字幕组名称")), "乙组");
        t.h.click(t.h.one(buttonText("创建字幕组")));
    });
    auto addField = [&] { return t.in(t.card("乙组"), byLabel("要加入的账号名")); };
    auto addButton = [&] { return t.in(t.card("乙组"), buttonText("添加成员")); };
    EXPECT_TRUE(t.h.disabled(addButton()));

    EXPECT_EQ(t.toastOf([&] {
        t.h.type(addField(), "nobody");
        t.h.press(addField(), "Enter");
    }),
              "操作失败|找不到账号「nobody」，对方需先在本站注册");
    EXPECT_EQ(addField()->node->value, "nobody");  // kept for correction

    EXPECT_EQ(t.toastOf([&] {
        t.h.type(addField(), " xiaolin ");
        t.h.click(addButton());
    }),
              "已把 xiaolin 加入该组");
    // Unlike the field for a new team, this one is emptied only after the server has accepted the
    // account.
    EXPECT_EQ(addField()->node->value, "");
    EXPECT_NE(t.in(t.card("乙组"), byText("span", "2 名成员")), nullptr);

    EXPECT_EQ(t.toastOf([&] { t.h.click(t.in(t.chip("乙组", xiaolin), byClass("chip-owner"))); }),
              "所有权已移交");
    EXPECT_EQ(t.h.auth().teams()[1].ownerId, xiaolin);
    // Works only after the handover: the owner's chip has no buttons, and admin owned 乙组 until
    // then.
    EXPECT_EQ(t.toastOf([&] { t.h.click(t.in(t.chip("乙组", "admin"), byClass("chip-remove"))); }),
              "已移出该成员");
    const auto& team = t.h.auth().teams()[1];
    EXPECT_EQ(team.memberIds, std::vector<std::string>{xiaolin});

    // An account's id typed into the add row adds it by its name.
    const std::string zhang = t.registerAccount("zhang", "member", "t_qelvo");
    t.reload();
    // The toast repeats what was typed, here the id, not the user name.
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(addField(), zhang);
        t.h.click(addButton());
    }),
              "已把 " + zhang + " 加入该组");
    EXPECT_NE(t.chip("乙组", zhang), nullptr);
}

TEST(TeamView, RightsAndTheAdministratorFlagTakeEffect) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    const std::string xiaolin = t.registerAccount("xiaolin", "member", "t_qelvo");
    const std::string linshi = t.registerAccount("linshi", "member", "t_qelvo");
    t.showAsAdmin();
    t.reload();
    auto box = [&](const std::string& userId, const std::string& module) {
        return t.in(t.rightsRow(userId),
                    [module](const Node& n) { return attrIs(n, "data-module", module); });
    };
    EXPECT_EQ(box(xiaolin, "translate")->node->value, "0");
    EXPECT_EQ(t.toastOf([&] { t.h.change(box(xiaolin, "translate"), true); }), "权限已更新");
    EXPECT_EQ(box(xiaolin, "translate")->node->value, "1");
    EXPECT_EQ(t.toastOf([&] { t.h.change(box(xiaolin, "qc"), true); }), "权限已更新");
    // Ticked and then cleared, so that "qc" has an entry holding false; at() would throw on a
    // missing key. "translate" must stay set through both changes.
    EXPECT_EQ(t.toastOf([&] { t.h.change(box(xiaolin, "qc"), false); }), "权限已更新");
    EXPECT_TRUE(t.user("xiaolin")->perms.at("translate"));
    EXPECT_FALSE(t.user("xiaolin")->perms.at("qc"));

    // The right takes effect for the account on its own device.
    {
        // Signs in through a separate holder, so the rights checked here come from the server and
        // not from the administrator's copy.
        ProviderFixture device(t.ui, t.server.baseUrl());
        auto& holder = device.start();
        ASSERT_TRUE(device.await([&](auto done) { holder.login("xiaolin", "123456", done); }).ok);
        EXPECT_TRUE(holder.can("translate"));
        EXPECT_FALSE(holder.can("qc"));
        holder.logout();
    }

    // A second administrator frees the first one's flag.
    EXPECT_EQ(t.toastOf([&] { t.h.change(t.in(t.rightsRow(xiaolin), byClass("admin-box")), true); }),
              "管理员状态已更新");
    EXPECT_TRUE(t.user("xiaolin")->isAdmin);
    // With two administrators the flag can be cleared again. For xiaolin the opposite follows: the
    // module boxes are locked and the delete button is gone until the flag is taken back.
    EXPECT_FALSE(t.h.disabled(t.in(t.rightsRow("admin"), byClass("admin-box"))));
    EXPECT_TRUE(t.h.disabled(box(xiaolin, "qc")));
    EXPECT_EQ(t.in(t.rightsRow(xiaolin), buttonText("删除")), nullptr);
    EXPECT_EQ(t.toastOf([&] { t.h.change(t.in(t.rightsRow(xiaolin), byClass("admin-box")), false); }),
              "管理员状态已更新");
    EXPECT_FALSE(t.user("xiaolin")->isAdmin);

    // No answer is queued, and the scripted dialog declines when it has none, so this passes only
    // because deleting an account asks no question, unlike deleting a team.
    EXPECT_EQ(t.toastOf([&] { t.h.click(t.in(t.rightsRow(linshi), buttonText("删除"))); }), "账号已删除");
    EXPECT_EQ(t.rightsRow(linshi), nullptr);
    // It stays among the built-in team's chips until the next reload.
    EXPECT_NE(t.chip("Tarnel字幕组", linshi), nullptr);
}

TEST(TeamView, OwnDisplayNameAndPassword) {
    QELVO_NEED_SECRET_SERVICE();
    Teams t;
    // Being the owner of a team is what lets this account open the page; a plain member would get
    // just the warning.
    t.registerAccount("zuzhang", "manager", "甲组");
    t.signInAndShow("zuzhang", "123456");
    auto saveName = [&] { return t.h.one(buttonText("保存显示名")); };
    EXPECT_TRUE(t.h.disabled(saveName()));
    EXPECT_EQ(t.toastOf([&] {
        t.h.type(t.h.one(byLabel("显示名")), " 组长 ");
        t.h.click(saveName());
    }),
              "显示名已更新");
    EXPECT_EQ(t.h.auth().current()->displayName, "组长");
    EXPECT_EQ(t.h.one(byLabel("显示名"))->node->value, "组长");

    auto message = [&] {
        return t.h.has(byClass("password-message")) ? t.h.text(byClass("password-message")) : "";
    };
    // The checks run in the order current password, length, confirmation, and the first failure is
    // shown. The first row breaks all three and reports the blank password; the second has 5
    // characters, under 6, and a wrong confirmation, and reports the length; in the third, 6
    // characters pass and "abcdeg" differs from "abcdef".
    struct Case {
        std::string current, next, confirmation, expected;
    } cases[] = {
        {"", "12345", "x", "请填写当前密码"},
        {"123456", "12345", "x", "新密码至少 6 位"},
        {"123456", "abcdef", "abcdeg", "两次输入的新密码不一致"},
    };
    for (const auto& c : cases) {
        t.h.type(t.h.one(byLabel("当前密码")), c.current);
        t.h.type(t.h.one(byLabel("新密码")), c.next);
        t.h.type(t.h.one(byLabel("确认新密码")), c.confirmation);
        t.h.click(t.h.one(buttonText("修改密码")));
        EXPECT_EQ(message(), c.expected);
    }
    t.h.settle();
    // The one toast is from the display name: refused passwords are reported beside the form
    // instead.
    EXPECT_EQ(t.toastCount(), 1u);

    EXPECT_EQ(t.toastOf([&] {
        // Only the confirmation is corrected; "123456" and "abcdef" are still in the other two
        // fields from the last row above.
        t.h.type(t.h.one(byLabel("确认新密码")), "abcdef");
        t.h.press(t.h.one(byLabel("确认新密码")), "Enter");
        // Checked inside the action, before toastOf() starts waiting, because the busy label is
        // gone once the answer has come.
        EXPECT_EQ(t.h.text([](const Node& n) { return n.tag == "button" && textOf(n) == "请稍候…"; }),
                  "请稍候…");
    }),
              "密码已修改");
    EXPECT_EQ(message(), "");
    EXPECT_EQ(t.h.one(byLabel("当前密码"))->node->value, "");

    // A separate holder asks the server afresh: the old password is refused and the new one
    // accepted, so the change was stored there.
    ProviderFixture device(t.ui, t.server.baseUrl());
    auto& holder = device.start();
    EXPECT_FALSE(device.await([&](auto done) { holder.login("zuzhang", "123456", done); }).ok);
    EXPECT_TRUE(device.await([&](auto done) { holder.login("zuzhang", "abcdef", done); }).ok);
}

}  // namespace
}  // namespace qelvo::authviews
