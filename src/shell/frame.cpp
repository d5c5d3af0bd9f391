/*
 * Draws the whole window from the session, the store and the route, and keeps those in line with
 * each other. Changes in the store or the session first run the rules and then ask for a redraw;
 * render then picks the screen and, in the main layout, reuses the shown view as long as its key
 * stays the same. Parts being drawn put their names on a shared trace, so an error caught in
 * render can say where it arose. After an error the diagnostic stays set, and later draws show
 * only the crash card.
 */
#include "shell/frame.h"

#include "auth/auth_provider.h"
#include "lib/text/trim.h"
#include "shell/active_team.h"
#include "shell/crash_card.h"
#include "shell/sidebar.h"
#include "state/store.h"
#include "ui/kit/panel.h"
#include "ui/kit/toasts.h"
#include "views/editor/editor_document.h"
#include "views/sign_in/sign_in_view.h"

#include <cstdio>

namespace qelvo::shell {

using ui::el;
using ui::Element;

namespace {

// Keeps a part's name on the trace while it draws; an error passing through
// leaves it there, so the trace names where the error came from.
class TraceScope {
public:
    // Remembers how many exceptions are in flight on entry, so that a scope opened during some
    // other unwinding still compares correctly.
    TraceScope(std::vector<std::string>& trace, std::string name)
        : trace_(trace), exceptions_(std::uncaught_exceptions()) {
        trace_.push_back(std::move(name));
    }
    ~TraceScope() {
        // On a normal exit the count is unchanged and the name goes. When an error unwinds through
        // here the count is one higher and the name stays for crash to read.
        if (std::uncaught_exceptions() == exceptions_) trace_.pop_back();
    }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;

private:
    std::vector<std::string>& trace_;
    int exceptions_;
};

std::string viewName(std::string_view key) { return "View(" + std::string(key) + ")"; }

ui::NodePtr bootScreen() {
    return el("div")
        .cls("boot-screen")
        .child(el("div").cls("boot-badge").text("Q"))
        .child(el("div").text("正在连接字幕组服务器…"))
        .build();
}

}  // namespace

ui::NodePtr renderStarting(ui::kit::TitleBar& titleBar) {
    return el("div").cls("frame").child(titleBar.render()).child(bootScreen()).build();
}

Frame::Frame(ui::ViewContext cx, ui::kit::TitleBar& titleBar, FrameHooks hooks, ViewTable views)
    : cx_(std::move(cx)), titleBar_(titleBar), hooks_(std::move(hooks)), views_(std::move(views)) {
    // applyRules may itself write to the store and so come back here. That settles, because a team
    // the rule picked is accessible and needs no further change, and the pending file is taken
    // only once.
    storeChanges_ = cx_.store.subscribe([this](const state::AppState&) {
        applyRules();
        cx_.invalidate();
    });
    sessionChanges_ = cx_.auth.subscribe([this] {
        applyRules();
        cx_.invalidate();
    });
    // No rule depends on the sync state, so a change of it only needs a redraw.
    if (hooks_.syncStatus)
        syncChanges_ = hooks_.syncStatus->subscribe([this](const sync::SyncStatus&) { cx_.invalidate(); });
    // The session and state may already be in place, so the rules run once without waiting for a
    // first change.
    applyRules();
}

Frame::~Frame() = default;

void Frame::applyRules() {
    Route next = applyRouteRule(route_, cx_.auth.loading(), cx_.auth.current().has_value());
    if (next != route_) {
        route_ = next;
        cx_.invalidate();
    }
    if (!cx_.auth.loading()) applyActiveTeamRule(cx_.auth.session(), cx_.store);
    openPendingFile();
}

// Only records the choice; the view itself changes when renderMain next reads the state.
void Frame::navigate(const std::string& view) {
    cx_.store.set([view](const state::AppState&) {
        state::StatePatch patch;
        patch.activeView = view;
        return patch;
    });
}

void Frame::openPendingFile() {
    // Before the stored state is loaded the import would be replaced by it.
    if (hooks_.openFile.empty() || !cx_.store.ready() || cx_.auth.loading() || !cx_.auth.current()) return;
    // The path is taken before navigate, which changes the store and can lead back here through
    // the subscription; the empty path then stops a second import. It also means the file is tried
    // once, and is dropped when there is no editor view or no right to edit.
    std::string path = std::exchange(hooks_.openFile, std::string());
    const ViewSpec* editor = findView(views_, "subtitle");
    if (!editor) return;
    navigate("subtitle");
    ui::ViewContext cx = viewContext(cx_, *editor);
    if (!cx.editable()) {
        cx_.toasts.showToast("无法打开字幕文件", ui::kit::ToastKind::Err,
                             "你暂无「" + std::string(auth::moduleLabel(editor->module)) + "」的编辑权限");
        return;
    }
    views::editor::EditorDocument(cx).importFile(path);
}

ui::NodePtr Frame::render() {
    if (diagnostic_) return renderCrash();
    try {
        trace_.clear();
        TraceScope scope(trace_, "Frame");
        return renderScreen();
    } catch (...) {
        // By now the scopes have unwound but left their names, so an error in the editor finds the
        // trace as Frame, MainLayout, View(subtitle).
        crash(std::current_exception());
        return renderCrash();
    }
}

void Frame::renderFailed(std::exception_ptr error) {
    // Drawing has already finished and its scopes have removed their names, so the frame is all
    // that can be named.
    trace_ = {"Frame"};
    crash(error);
    cx_.invalidate();
}

void Frame::crash(std::exception_ptr error) {
    diagnostic_ = diagnosticText(error, trace_);
    std::fprintf(stderr, "[QELVO] 渲染异常：%s\n", diagnostic_->c_str());
    std::fflush(stderr);
    // The card stays until a restart; no view lives behind it.
    dropView();
    authScreen_.reset();
}

// The view goes before its context, which it refers to. Clearing the key makes the next renderView
// build from scratch.
void Frame::dropView() {
    view_.reset();
    viewCx_.reset();
    shownKey_.clear();
}

ui::NodePtr Frame::renderCrash() {
    auto restart = [this](bool resetData) {
        // The task holds its own copy of the hook and no pointer to the frame, so it does not
        // depend on the frame still being there when it runs.
        cx_.platform.dispatcher.post([restart = hooks_.restart, resetData] { restart(resetData); });
    };
    // Copying hands over the whole diagnostic, not the shortened text seen on the card.
    CrashCardActions actions{
        [restart] { restart(false); },
        [restart] { restart(true); },
        [this] { cx_.platform.clipboard.writeText(*diagnostic_, [](bool) {}); },
    };
    return el("div")
        .cls("frame")
        .child(titleBar_.render())
        .child(renderCrashCard(*diagnostic_, actions))
        .build();
}

ui::NodePtr Frame::renderScreen() {
    Element frame = el("div").cls("frame").child(titleBar_.render());
    std::vector<std::string> notices = hooks_.notices ? hooks_.notices() : std::vector<std::string>{};
    if (!notices.empty()) {
        Element strip = el("div").cls("frame-notices");
        for (auto& line : notices) strip.child(el("div").cls("warn-box").text(std::move(line)));
        frame.child(strip);
    }
    if (cx_.auth.loading()) {
        // The view is dropped on the boot and sign-in screens, so nothing it held carries over to
        // the next user or session.
        dropView();
        frame.child(bootScreen());
    } else if (!cx_.auth.current()) {
        dropView();
        TraceScope scope(trace_, "AuthScreen");
        // Kept between draws so the screen holds its state while the user is signing in; it is
        // discarded once someone is signed in.
        if (!authScreen_)
            authScreen_ = std::make_unique<views::sign_in::AuthScreen>(
                cx_, [this] { return route_ == Route::Register; },
                [this](std::string_view route) {
                    // Any other name counts as App, and applyRules then corrects the route if the
                    // session does not permit it. The redraw is asked for here as well, because
                    // applyRules does so only when it changes the route itself.
                    route_ = route == "register" ? Route::Register
                             : route == "login"  ? Route::Login
                                                 : Route::App;
                    applyRules();
                    cx_.invalidate();
                });
        frame.child(authScreen_->render());
    } else {
        authScreen_.reset();
        frame.child(renderMain());
    }
    return frame.child(cx_.toasts.render()).build();
}

ui::NodePtr Frame::renderMain() {
    TraceScope scope(trace_, "MainLayout");
    const auto& state = cx_.store.state();
    // The sidebar highlight, the main area's key and the drawn view all use choice.shown, which
    // can differ from the stored activeView.
    ViewChoice choice = chooseView(state.activeView, cx_.auth.session(), views_);
    SidebarInput sidebar{
        .auth = cx_.auth,
        .views = views_,
        .activeTeamId = state.activeTeamId,
        .highlighted = choice.shown,
        .collapsed = collapsed_,
        .homeUrl = hooks_.homeUrl,
        // A guest has no server: nothing to tell about it.
        .syncText = hooks_.syncStatus && !cx_.auth.isGuest()
                        ? sync::syncStatusText(hooks_.syncStatus->status())
                        : std::string(),
        .chooseTeam = [this](const std::string& id) { cx_.store.setActiveTeam(id); },
        .navigate = [this](const std::string& view) { navigate(view); },
        .toggleCollapsed = [this] { collapsed_ = !collapsed_; },
        .logout = [this] { cx_.auth.logout(); },
    };
    // Keyed by the view: another view gets a new main area, which starts
    // at its top rather than at the offset the last view was scrolled to.
    Element main = el("main").key(choice.shown).cls("main-area");
    if (choice.noTeamGuide) {
        dropView();
        main.child(renderNoTeamGuide());
    } else {
        main.child(renderView(choice.shown));
        // A read-only choice must come with its module, which is read here without a check.
        if (choice.readOnly) main.child(renderReadOnlyNotice(*choice.module));
    }
    return el("div")
        .cls("app-layout")
        .cls("collapsed", collapsed_)
        .widget("glow", nlohmann::json::object())
        .child(renderSidebar(sidebar))
        .child(main)
        .build();
}

ui::NodePtr Frame::renderView(const std::string& key) {
    TraceScope scope(trace_, viewName(key));
    // A key with no view spec, or one without a factory, leaves view_ null, so it is looked up
    // again on each draw and ends in the empty placeholder.
    if (key != shownKey_ || !view_) {
        // The view shown before is discarded first: a new one starts afresh.
        dropView();
        shownKey_ = key;
        const ViewSpec* spec = findView(views_, key);
        if (spec && spec->make) {
            // The context is stored in the frame before the view is made, because the view keeps a
            // reference to it. An error thrown by the factory is caught in render like a drawing
            // error.
            viewCx_ = std::make_unique<ui::ViewContext>(viewContext(cx_, *spec));
            view_ = spec->make(*viewCx_);
        }
    }
    if (!view_) return el("div").cls("view-empty").build();
    return view_->render();
}

ui::NodePtr Frame::renderNoTeamGuide() {
    // The typed name lives in the frame, not in the input, so it survives redraws.
    bool blank = text::isBlank(newTeamName_);
    return ui::kit::panel("no-team")
        .child(el("h2").text("还没有加入任何团队"))
        .child(el("p")
                   .cls("section-desc")
                   .text("项目、字幕、翻译、压制与封装任务全部按团队隔离，所以当前没有可显示的数据——这不是数"
                         "据丢失。"
                         "新建一个字幕组（你会成为所有者）即可开始，或让组管理员把你加进已有团队。"))
        .child(el("div")
                   .cls("row")
                   .child(el("input")
                              .cls("no-team-name")
                              .attr("placeholder", "字幕组名，如：Tarnel字幕组")
                              .value(newTeamName_)
                              .onInput([this](const ui::Event& e) { newTeamName_ = e.value; })
                              .onKeyDown([this](const ui::Event& e) {
                                  if (e.key == "Enter") submitNewTeam();
                              }))
                   .child(el("button")
                              .cls("btn")
                              .cls("primary")
                              .flag("disabled", blank)
                              .text("创建字幕组")
                              .onClick([this](const ui::Event&) { submitNewTeam(); })))
        .child(el("p").cls("hint").text("创建后你自动成为该组所有者，拥有全部模块权限；想加入别人的组，让该组"
                                        "管理员在「团队与权限」的成员列表里把你拉进去即可。"))
        .build();
}

void Frame::submitNewTeam() {
    // Enter in the input also leads here, past the disabled button, so the blank check has to be
    // repeated.
    if (text::isBlank(newTeamName_)) return;
    // Emptying the field at once means a second Enter finds it blank and does not create the team
    // twice.
    std::string name = std::exchange(newTeamName_, std::string());
    // The guide shows no result: the refreshed directory brings the team.
    cx_.auth.createTeam(name, [](auth::AuthResult) {});
}

ui::NodePtr Frame::renderReadOnlyNotice(std::string_view module) {
    return el("div")
        .cls("ro-bar")
        .attr("role", "status")
        .child(el("span").cls("pill").cls("ro-pill").text("只读"))
        .child(el("span").text(
            "你暂无「" + std::string(auth::moduleLabel(module)) +
            "」的编辑权限，可查看但无法增 / 改 / 删。如需操作，请联系组管理员在「团队与权限」中开通。"))
        .build();
}

}  // namespace qelvo::shell
