// The sign-in and registration view through the UI runtime, against a real
// server on 127.0.0.1 (or a stub for group lists and timings a real server
// does not give on demand).
#include "views/sign_in/sign_in_view.h"
#include "harness.h"

namespace qelvo::authviews {
namespace {

using views::sign_in::AuthScreen;
using namespace testing;

// Drives the sign-in and registration screen by firing page events at its rendered elements, then
// checks the text shown, the shared route and the requests that reached the server. The SignIn
// fixture starts the session holder first and then shows the screen, which reads `route` through
// one callback and writes it through another. A stub server is used where a test has to hold a
// reply back, pick its content or count requests, and a real one where accounts must exist. The
// helpers look elements up afresh on use, by label, class or text.
const std::string accountRule = "用户名需 2–24 位，仅限中英文、数字、下划线";

// The view as the frame shows it, with the shared route.
struct SignIn {
    platform::VirtualTimeDispatcher ui;
    // Exactly one of these two is set, by the constructor's flag; the other stays null and must
    // not be touched. The harness is declared after both and so is destroyed before them.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<StubServer> stub;
    std::unique_ptr<ViewHarness> h;
    // With "register" the screen shows registration, with another value the login form. The screen
    // itself writes "app" once an account is signed in, which tests wait for.
    std::string route = "login";

    explicit SignIn(bool realServer = true) {
        if (realServer)
            server = std::make_unique<TestServer>();
        else
            stub = std::make_unique<StubServer>();
        h = std::make_unique<ViewHarness>(ui, realServer ? server->baseUrl() : stub->baseUrl());
        h->start();
        show();
    }

    // Shows the view anew, as the frame does after a sign-out.
    void show() {
        h->show([this](ui::ViewContext& cx) {
            return std::make_unique<AuthScreen>(
                cx, [this] { return route == "register"; }, [this](std::string_view r) { route = r; });
        });
    }

    const MountedNode* field(const std::string& label) { return h->one(byLabel(label)); }
    const MountedNode* submitButton() { return h->one(byClass("auth-submit")); }
    std::string message() { return h->has(byClass("auth-message")) ? h->text(byClass("auth-message")) : ""; }
    void fill(const std::string& label, const std::string& text) { h->type(field(label), text); }
    // byText compares the whole text, so the tab 登录 is not confused with the submit button, whose
    // label 登 录 has a space in it.
    void tab(const std::string& label) { h->click(h->one(byText("button", label))); }
    void identity(const std::string& title) {
        h->click(
            h->one([&](const Node& n) { return hasClass(n, "id-card") && textOf(n).starts_with(title); }));
    }
    void chooseGroup(const std::string& id) {
        auto* select = h->one([](const Node& n) { return attrIs(n, "data-widget", "gselect"); });
        // A fatal assertion here leaves this helper only, and the test goes on. The selector has
        // to be on screen already, so tests wait for the group list first.
        ASSERT_NE(select, nullptr);
        h->fire(select, {{"type", "choose"}, {"detail", {{"value", id}}}});
    }
    // Submits and waits for the answer.
    void submitAndWait() {
        h->click(submitButton());
        // The label reads 请稍候… while a request is pending, so its change marks the answer. If the
        // form is refused locally, the label never changed and this returns at once.
        EXPECT_TRUE(h->until([&] { return h->text(byClass("auth-submit")) != "请稍候…"; }));
    }
};

TEST(SignInView, LoginRefusesBlankFieldsWithoutARequest) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s(false);
    EXPECT_EQ(s.h->text(byClass("auth-submit")), "登 录");
    EXPECT_EQ(*s.field("账号")->node->attr("placeholder"), "用户名");
    EXPECT_EQ(*s.field("密码")->node->attr("autocomplete"), "current-password");
    EXPECT_TRUE(s.h->has(byClass("auth-hint")));
    struct Case {
        std::string username, password;
    } cases[] = {{"", "secret"}, {"   ", "secret"}, {"admin", ""}};
    for (const auto& c : cases) {
        s.fill("账号", c.username);
        s.fill("密码", c.password);
        s.h->click(s.submitButton());
        EXPECT_EQ(s.message(), "请填写用户名与密码") << c.username << "/" << c.password;
        EXPECT_EQ(s.h->text(byClass("auth-submit")), "登 录");
    }
    // Gives a request sent by mistake time to arrive before the log is checked. An empty log also
    // shows that the login form does not ask for the group list.
    s.h->settle();
    EXPECT_TRUE(s.stub->seen().empty());
}

TEST(SignInView, WrongPasswordShowsTheServersTextAndTheAdministratorGetsIn) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s;
    s.fill("账号", " admin ");
    s.fill("密码", " ");  // one space counts as filled in
    s.h->click(s.submitButton());
    // click() runs the pending UI work but does not wait for the server, so the busy label and the
    // disabled button can be seen here.
    EXPECT_EQ(s.h->text(byClass("auth-submit")), "请稍候…");
    EXPECT_TRUE(s.h->disabled(s.submitButton()));
    ASSERT_TRUE(s.h->until([&] { return !s.message().empty(); }));
    EXPECT_EQ(s.message(), "用户名或密码错误");
    EXPECT_EQ(s.route, "login");

    // A failed attempt keeps the fields; Enter in the password field submits.
    s.fill("密码", TestServer::adminPassword);
    s.h->press(s.field("密码"), "Enter");
    ASSERT_TRUE(s.h->until([&] { return s.route == "app"; }));
    EXPECT_EQ(s.message(), "");
    ASSERT_TRUE(s.h->auth().current());
    EXPECT_EQ(s.h->auth().current()->username, "admin");
}

TEST(SignInView, EnterPressedWhileARequestIsPendingSendsOneRequest) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s(false);
    s.stub->reply("POST", "/login", 401, R"({"ok":false,"data":null,"msg":"用户名或密码错误"})");
    // Held until release(), the answer cannot arrive between the key presses: the first starts the
    // request and the other two meet it still pending.
    s.stub->hold("/login");
    s.fill("账号", "xiaolin");
    s.fill("密码", "secret1");
    for (int i = 0; i < 3; ++i) s.h->press(s.field("账号"), "Enter");
    s.h->settle();
    s.stub->release("/login");
    ASSERT_TRUE(s.h->until([&] { return !s.message().empty(); }));
    EXPECT_EQ(s.stub->count("/login"), 1);
    EXPECT_EQ(s.message(), "用户名或密码错误");
}

TEST(SignInView, UnreachableServerIsReportedInTheWarningBox) {
    QELVO_NEED_SECRET_SERVICE();
    // Built by hand because SignIn brings up a server in both of its forms, while this test needs
    // an address where none answers.
    platform::VirtualTimeDispatcher ui;
    ViewHarness h(ui, nowhereUrl());
    h.start();
    std::string route = "login";
    h.show([&](ui::ViewContext& cx) {
        return std::make_unique<AuthScreen>(
            cx, [] { return false; }, [&](std::string_view r) { route = r; });
    });
    h.type(h.one(byLabel("账号")), "admin");
    h.type(h.one(byLabel("密码")), "whatever");
    h.click(h.one(byClass("auth-submit")));
    ASSERT_TRUE(h.until([&] { return h.has(byClass("auth-message")); }));
    EXPECT_EQ(h.text(byClass("auth-message")), "连不上服务器，请检查网络后再试");
}

TEST(SignInView, RegistrationChecksRunInOrderBeforeAnythingIsSent) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s(false);
    s.stub->reply("GET", "/groups", 200,
                  R"({"ok":true,"data":[{"id":"t_1","name":"甲组","members":3}],"msg":""})");
    s.tab("注册");
    EXPECT_EQ(s.route, "register");
    EXPECT_EQ(s.h->text(byClass("auth-submit")), "注 册 并 进 入");
    EXPECT_EQ(*s.field("账号")->node->attr("placeholder"), "2–24 位中英文 / 数字 / 下划线");
    EXPECT_EQ(*s.field("密码")->node->attr("autocomplete"), "new-password");
    EXPECT_FALSE(s.h->has(byClass("auth-hint")));
    ASSERT_TRUE(s.h->until(
        [&] { return s.h->has([](const Node& n) { return attrIs(n, "data-widget", "gselect"); }); }));

    // The checks run in the order name, password length, confirmation, group. "小林_01" with "12345"
    // and "x" breaks two of them and reports the length, 5 being under 6. Name length is counted
    // in characters: 好 takes three bytes in UTF-8 but is one character, under the minimum of 2. "
    // ab " passes as the trimmed "ab", while passwords keep their spaces, so six against five do
    // not match.
    struct Case {
        std::string identity, username, password, confirmation, groupName;
        bool chooseGroup;
        std::string expected;
    } cases[] = {
        {"组成员", "a", "123456", "123456", "", true, accountRule},
        {"组成员", std::string(25, 'x'), "123456", "123456", "", true, accountRule},
        {"组成员", "a-b", "123456", "123456", "", true, accountRule},
        {"组成员", "a b", "123456", "123456", "", true, accountRule},
        {"组成员", "好", "1", "2", "", false, accountRule},  // the name is reported before the password
        {"组成员", "小林_01", "12345", "x", "", false, "密码至少 6 位"},
        {"组成员", " ab ", "      ", "     ", "", false, "两次输入的密码不一致"},  // six spaces pass
        {"组成员", " ab ", "123456", "123456", "", false, "请选择要加入的字幕组"},
        {"组管理", "ab", "123456", "123456", "   ", false, "请填写要创建的字幕组名称"},
    };
    for (const auto& c : cases) {
        s.identity(c.identity);
        s.fill("账号", c.username);
        s.fill("密码", c.password);
        s.fill("确认密码", c.confirmation);
        if (c.identity == "组管理") s.fill("字幕组名称", c.groupName);
        s.h->click(s.submitButton());
        EXPECT_EQ(s.message(), c.expected) << c.username;
    }
    s.h->settle();
    // The log is not empty here, as the group list was fetched, so the paths are compared instead.
    for (const auto& seen : s.stub->seen()) EXPECT_NE(seen.path, "/register");
}

TEST(SignInView, GroupListIsFetchedOnceAndItsStatesShowInTheMemberField) {
    QELVO_NEED_SECRET_SERVICE();
    struct Case {
        int status;
        std::string body;
        std::string shown;
    } cases[] = {
        {503, R"({"ok":false,"data":null,"msg":"维护中"})",
         "组名同步失败，服务器暂时连不上。你仍可切换到「组管理」先建组，稍后再加入别人的组。"},
        {200, R"({"ok":true,"data":[],"msg":""})",
         "系统里还没有任何字幕组，没有可加入的组。改为创建一个字幕组"},
        {200, R"({"ok":true,"data":[{"id":"t_1","name":"甲组","members":3}],"msg":""})",
         "列表会实时同步服务器上已有的组名，找不到就切到「组管理」新建一个。"},
    };
    for (const auto& c : cases) {
        SignIn s(false);
        s.stub->reply("GET", "/groups", c.status, c.body);
        s.stub->hold("/groups");
        s.tab("注册");
        // textOf joins the pieces without a separator, so the field's label runs straight into the
        // syncing text.
        EXPECT_EQ(s.h->text(byClass("auth-group")), "加入哪个字幕组正在同步服务器上的字幕组…");
        s.stub->release("/groups");
        ASSERT_TRUE(s.h->until(
            [&] { return s.h->text(byClass("auth-group")).find("正在同步") == std::string::npos; }));
        std::string shown = s.h->text(byClass("auth-group"));
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;

        // Tabs keep the typed texts; the list is not fetched again.
        s.fill("账号", "xiaolin");
        s.tab("登录");
        s.tab("注册");
        s.h->settle();
        // Holds for the failed fetch as well: switching tabs does not try again.
        EXPECT_EQ(s.stub->count("/groups"), 1);
        EXPECT_EQ(s.field("账号")->node->value, "xiaolin");

        // A member with no group chosen stops at the group check.
        s.fill("密码", "123456");
        s.fill("确认密码", "123456");
        s.h->click(s.submitButton());
        EXPECT_EQ(s.message(), "请选择要加入的字幕组");
        // True for the empty list alone: the 503 body has null as data and the last one has a team
        // in its array.
        if (c.body.find("[]") != std::string::npos) {
            s.h->click(s.h->one(byText("button", "改为创建一个字幕组")));
            EXPECT_EQ(s.message(), "");
            EXPECT_TRUE(s.h->has(byLabel("字幕组名称")));
            EXPECT_EQ(s.field("账号")->node->value, "xiaolin");
        }
    }
}

TEST(SignInView, TheFramesModeWinsAndClearsTheMessage) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s(false);
    s.h->click(s.submitButton());
    EXPECT_EQ(s.message(), "请填写用户名与密码");
    s.route = "register";
    // Assigning the string tells the view nothing; the new mode is read at the next render.
    s.h->rerender();
    EXPECT_EQ(s.message(), "");
    EXPECT_TRUE(s.h->has(byLabel("确认密码")));
    s.tab("登录");
    EXPECT_EQ(s.route, "login");
    EXPECT_FALSE(s.h->has(byLabel("确认密码")));
}

TEST(SignInView, GuestEntryNeedsNoCheck) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s(false);
    s.tab("注册");
    s.h->click(s.h->one(byText("button", "游客只读体验（无需账号）")));
    EXPECT_TRUE(s.h->auth().isGuest());
    ASSERT_TRUE(s.h->auth().current());
    EXPECT_EQ(s.h->auth().current()->id, "guest");
}

TEST(SignInView, RegistersAsMemberAndAsManagerWithTheServersMessagesInOrder) {
    QELVO_NEED_SECRET_SERVICE();
    SignIn s;
    s.tab("注册");
    ASSERT_TRUE(s.h->until(
        [&] { return s.h->has([](const Node& n) { return attrIs(n, "data-widget", "gselect"); }); }));
    s.chooseGroup("t_qelvo");
    EXPECT_NE(s.h->text(byClass("auth-group"))
                  .find("将以普通成员身份加入「Tarnel字幕组」，由该组管理员分配压制 / QC / 封装权限。"),
              std::string::npos);
    s.fill("账号", " admin ");
    s.fill("显示名（可选）", "翻译-小林");
    s.fill("密码", "123456");
    s.fill("确认密码", "123456");
    s.submitAndWait();
    EXPECT_EQ(s.message(), "该用户名已被注册，请换一个");

    // Just the name is typed again. The group, display name and passwords must have survived the
    // refusal, as the role and display name checked below come from them.
    s.fill("账号", " xiaolin ");
    s.h->press(s.field("确认密码"), "Enter");
    ASSERT_TRUE(s.h->until([&] { return s.route == "app"; }));
    const auto& member = *s.h->auth().current();
    EXPECT_EQ(member.username, "xiaolin");
    EXPECT_EQ(member.displayName, "翻译-小林");
    EXPECT_EQ(member.teamRoles.at("t_qelvo"), "member");

    // A second showing, signed out, registers a manager of a new group.
    s.h->auth().logout();
    s.route = "register";
    // Comes after the logout and the new route. It builds a new screen, so the form is filled from
    // the start again.
    s.show();
    s.identity("组管理");
    s.fill("账号", "zhuguan");
    s.fill("密码", "abcdef");
    s.fill("确认密码", "abcdef");
    s.fill("字幕组名称", "Tarnel字幕组");
    s.submitAndWait();
    EXPECT_EQ(s.message(), "字幕组名称已被占用，请换一个");
    s.fill("字幕组名称", "  新番组  ");
    s.h->press(s.field("字幕组名称"), "Enter");
    ASSERT_TRUE(s.h->until([&] { return s.route == "app"; }));
    const auto& manager = *s.h->auth().current();
    EXPECT_EQ(manager.username, "zhuguan");
    ASSERT_EQ(manager.teamIds.size(), 1u);
    EXPECT_EQ(manager.teamRoles.at(manager.teamIds[0]), "owner");
    // The team list can come later than the sign-in, and front() on an empty list is undefined.
    ASSERT_TRUE(s.h->until([&] { return !s.h->auth().teams().empty(); }));
    EXPECT_EQ(s.h->auth().teams().front().name, "新番组");
}

}  // namespace
}  // namespace qelvo::authviews
