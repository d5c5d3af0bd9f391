#pragma once
// The frame: decides which screen fills the window (crash card, boot screen,
// sign-in, main layout), draws the main layout's sidebar and main area, and
// keeps the route and the active team rule. It catches every error raised
// while a screen or view is drawn or set up and shows the crash card.
// UI thread only.

#include "platform/subscription.h"
#include "shell/navigation.h"
#include "shell/product_views.h"
#include "sync/sync_status.h"
#include "ui/kit/title_bar.h"
#include "ui/view.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::shell {

struct FrameHooks {
    // Runs the whole start-up again (session restore and state load), after
    // removing the stored work state when `resetData` is set. Called from a
    // posted task, never while the frame is drawing or handling an event.
    std::function<void(bool resetData)> restart;
    // Lines the program wants above every screen (a one-time password, a
    // storage problem).
    std::function<std::vector<std::string>()> notices;
    std::string homeUrl;
    // A subtitle file given on the command line: once the main layout shows
    // with the work state loaded, the frame shows the editor and imports the
    // file there as the editor's file chooser would.
    std::string openFile;
    // The sync state of the active team's shared work, shown in the sidebar's
    // footer; none when the program has no sync.
    const sync::SyncStatusBoard* syncStatus = nullptr;
};

// The boot screen shown before the frame exists (the program still starting
// its server and session).
ui::NodePtr renderStarting(ui::kit::TitleBar& titleBar);

class Frame {
public:
    Frame(ui::ViewContext cx, ui::kit::TitleBar& titleBar, FrameHooks hooks,
          ViewTable views = productViews());
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The whole window's contents.
    ui::NodePtr render();
    // The runtime could not send a rendered tree (a duplicate key).
    void renderFailed(std::exception_ptr error);

    Route route() const { return route_; }
    bool collapsed() const { return collapsed_; }

private:
    ui::NodePtr renderScreen();
    ui::NodePtr renderMain();
    ui::NodePtr renderView(const std::string& key);
    ui::NodePtr renderNoTeamGuide();
    ui::NodePtr renderReadOnlyNotice(std::string_view module);
    ui::NodePtr renderCrash();
    void crash(std::exception_ptr error);
    void dropView();
    void applyRules();
    void navigate(const std::string& view);
    void openPendingFile();
    void submitNewTeam();

    ui::ViewContext cx_;
    ui::kit::TitleBar& titleBar_;
    FrameHooks hooks_;
    ViewTable views_;

    Route route_ = Route::App;
    bool collapsed_ = false;
    std::string newTeamName_;
    std::string shownKey_;
    // The shown view's context; it outlives the view, which keeps a reference.
    std::unique_ptr<ui::ViewContext> viewCx_;
    std::unique_ptr<ui::View> view_;
    std::unique_ptr<ui::View> authScreen_;
    // The names of the parts being drawn, outermost first; on an error it
    // still holds the parts the error came through.
    std::vector<std::string> trace_;
    std::optional<std::string> diagnostic_;

    platform::Subscription storeChanges_;
    platform::Subscription sessionChanges_;
    platform::Subscription syncChanges_;
};

}  // namespace qelvo::shell
