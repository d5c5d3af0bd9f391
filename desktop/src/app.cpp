#include "app.h"

#include "app_context.h"
#include "host.h"
#include "identity.h"
#include "work_session.h"

#include "embedded_server.h"
#include "shell/frame.h"
#include "state/sealed_state.h"
#include "state/sqlite_storage.h"
#include "state/storage_lock.h"
#include "ui/html.h"
#include "ui/kit/title_bar.h"
#include "ui/kit/toasts.h"
#include "views/changelog/home_page.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace qelvo::desktop {

namespace {

// The same start-up failure status as the context builder (see app_context.cpp).
constexpr int failureStatus = 101;

void printHelp() {
    std::printf(
        "%s %s — %s\n\n"
        "Usage: qelvo [OPTION]... [FILE]\n\n"
        "  FILE                   a subtitle file (.srt, .ass, .ssa) to open in the editor once signed in\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "  --server URL           the collaboration server (also QELVO_SERVER_URL); without it a\n"
        "                         server runs inside the program on 127.0.0.1\n"
        "  --automation           let WebKitWebDriver drive the window (interface tests)\n"
        "  --report-first-paint   print \"first-paint <CLOCK_MONOTONIC ns>\" once the page is on screen\n"
        "  --trace-batches        stamp each patch batch with the times of its steps (benchmarks)\n"
        "\nQELVO_HOME_URL sets the product's home page (default %s).\n",
        identity::productName, identity::version, identity::description,
        views::changelog::defaultHomePageUrl);
}

// The first argument that is neither an option nor the value of --server.
std::string subtitleFileArgument(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--server") {
            ++i;
            continue;
        }
        if (!args[i].empty() && args[i].front() != '-') return args[i];
    }
    return {};
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

ServerChoice chooseServerOrNone(const std::vector<std::string>& args, std::string& problem) {
    try {
        return chooseServer(args);
    } catch (const std::exception& e) {
        // Local work and guest mode still work without a server; sign-in
        // then reports that the server cannot be reached.
        problem = e.what();
        std::fprintf(stderr, "QELVO: the embedded collaboration server did not start: %s\n", e.what());
        return {};
    }
}

// The server choice made on a thread of its own. The result reaches the UI
// thread through the dispatcher; one never delivered (the window closed
// first) is dropped after the thread has ended, so the server stops in order.
class ServerStart {
public:
    struct Result {
        ServerChoice choice;
        std::string problem;
    };

    explicit ServerStart(std::vector<std::string> args)
        : thread_([this, args = std::move(args)] {
              Result result;
              result.choice = chooseServerOrNone(args, result.problem);
              std::lock_guard lock(mutex_);
              result_ = std::move(result);
              if (deliver_) deliver_();
          }) {}
    ~ServerStart() { thread_.join(); }

    // Calls `done` on the UI thread once, with the result.
    void whenDone(platform::Dispatcher& ui, std::function<void(Result)> done) {
        std::lock_guard lock(mutex_);
        deliver_ = [this, &ui, done = std::move(done)] {
            ui.post([this, done] {
                std::optional<Result> result;
                {
                    std::lock_guard lock(mutex_);
                    result.swap(result_);
                }
                if (result) done(std::move(*result));
            });
        };
        if (result_) deliver_();
    }

private:
    std::mutex mutex_;
    std::optional<Result> result_;
    std::function<void()> deliver_;
    std::thread thread_;  // last: starts once the members above exist
};

// When a new server starts if no frame has been painted by then.
constexpr std::chrono::milliseconds serverStartLatest{2000};

// One run of the window: the host, the frame's surroundings, and the work
// session and frame, which a restart (the crash card's reload, a data reset)
// builds again while the window and the server stay.
class Desktop {
public:
    Desktop(const HostOptions& options, AppContext& context, std::vector<std::string> args,
            std::string openFile, shell::ViewTable views)
        : views_(std::move(views)),
          openFile_(std::move(openFile)),
          args_(std::move(args)),
          host_(options, context),
          titleBar_(host_.services().window, [this] { redraw(); }),
          toasts_(host_.dispatcher(), [this] { redraw(); }),
          ui_(host_.dispatcher(), host_.transport(),
              [this] { return frame_ ? frame_->render() : shell::renderStarting(titleBar_); }) {
        runtime_ = &ui_;
        // A new embedded server's first start hashes the administrator's
        // password, whose 64 MiB beside the engine's start on two cores held
        // the window's first frame back: that start, once per installation,
        // waits for the first frame (or, for a window never painted, a little
        // longer). Every other start begins at once, with the session after
        // it, so the sign-in screen is no later.
        if (choosesNewServer(args_))
            startLatest_ = host_.dispatcher().startTimer(serverStartLatest, [this] { startServer(); });
        else
            startServer();
        ui_.onPainted([this, report = options.reportFirstPaint, painted = false](std::uint64_t) mutable {
            if (painted) return;
            painted = true;
            if (report) {
                std::printf("first-paint %lld\n", monotonicNs());
                std::fflush(stdout);
            }
            startServer();
        });
        ui_.onRenderFailed([this](std::exception_ptr error) {
            if (frame_) frame_->renderFailed(error);
        });
        ui_.traceBatches(options.traceBatches);
    }

    int run() {
        host_.attach(ui_);
        const int status = host_.run();
        frame_.reset();
        return status;
    }

private:
    // The title bar and the toasts may ask before the runtime exists.
    void redraw() {
        if (runtime_) runtime_->invalidate();
    }

    void startServer() {
        if (serverStart_) return;
        host_.dispatcher().cancel(startLatest_);
        serverStart_.emplace(args_);
        // The session starts once the server's address is known.
        serverStart_->whenDone(host_.dispatcher(), [this](ServerStart::Result started) {
            server_ = std::move(started.choice);
            serverProblem_ = std::move(started.problem);
            start();
            ui_.invalidate();
        });
    }

    void start() {
        work_ = std::make_unique<WorkSession>(
            host_.dispatcher(), server_.baseUrl, [this](sync::SyncNotice notice) {
                std::optional<ui::kit::ToastAction> action;
                if (notice.restore) action = ui::kit::ToastAction{"恢复", std::move(notice.restore)};
                toasts_.showToast(std::move(notice.text),
                                  notice.error ? ui::kit::ToastKind::Err : ui::kit::ToastKind::Info,
                                  std::nullopt, std::move(action));
            });
        saving_ = work_->persistence.subscribe([this](const state::PersistenceStatus&) { redraw(); });
        shell::FrameHooks hooks{
            .restart = [this](bool resetData) { restart(resetData); },
            .notices = [this] { return notices(); },
            .homeUrl = views::changelog::homePageUrl(),
            // Opened by the first frame only: a restart must not import it again.
            .openFile = std::exchange(openFile_, std::string()),
            .syncStatus = &work_->sync.board(),
        };
        frame_ = std::make_unique<shell::Frame>(
            ui::ViewContext{work_->store, work_->auth, host_.services(), toasts_, ui_, [this] { redraw(); }},
            titleBar_, std::move(hooks), views_);
    }

    void restart(bool resetData) {
        // The views and the session go first: nothing may call into them after.
        frame_.reset();
        saving_.reset();
        work_.reset();
        if (resetData) state::SqliteKeyValueStorage(state::defaultStoragePath()).remove(state::stateKey);
        start();
        ui_.resetPage();
    }

    std::vector<std::string> notices() const {
        std::vector<std::string> lines;
        // Generated on the first start and kept nowhere: this run is the
        // only time the user can read it.
        if (!server_.initialAdminPassword.empty() && !work_->auth.current())
            lines.push_back("初始管理员账号 admin 的密码：" + server_.initialAdminPassword +
                            "（只显示这一次，请登录后尽快修改；遗失时可按 README 中 qelvo-server "
                            "set-password 的说明重设）");
        if (!serverProblem_.empty()) lines.push_back("内置协作服务器未能启动：" + serverProblem_);
        if (auto notice = persistenceNotice(work_->persistence.status()); !notice.empty())
            lines.push_back(notice);
        return lines;
    }

    shell::ViewTable views_;
    std::string openFile_;
    std::vector<std::string> args_;
    Host host_;
    ServerChoice server_;
    std::string serverProblem_;
    // After the server: an undelivered result's server stops first.
    std::optional<ServerStart> serverStart_;
    platform::TimerId startLatest_ = 0;
    ui::Runtime* runtime_ = nullptr;
    ui::kit::TitleBar titleBar_;
    ui::kit::ToastList toasts_;
    std::unique_ptr<WorkSession> work_;
    std::unique_ptr<shell::Frame> frame_;
    platform::Subscription saving_;
    ui::Runtime ui_;
};

// The starting screen as the page shows it before its runtime runs; the
// title bar has no window to ask yet.
std::string startingScreenHtml() {
    ui::kit::TitleBar titleBar(nullptr, {});
    return ui::toHtml(*shell::renderStarting(titleBar));
}

}  // namespace

int runDesktop(int argc, char** argv, shell::ViewTable views) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help") {
            printHelp();
            return 0;
        }
        if (a == "--version") {
            std::printf("%s %s\n", identity::productName, identity::version);
            return 0;
        }
    }
    g_set_prgname(identity::programName);
    g_set_application_name(identity::productName);
    AppContext context = buildAppContextOnLargeStack();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "error while running QELVO: cannot open the display\n");
        return failureStatus;
    }
    state::StorageLock lock(state::defaultStoragePath());
    if (!lock.held()) {
        // Two windows on one storage would overwrite each other's saves.
        std::fprintf(stderr, "QELVO Tools is already open for this user; use that window.\n");
        return 1;
    }
    HostOptions options = takeHostOptions(args);
    options.firstScreen = startingScreenHtml();
    std::string openFile = subtitleFileArgument(args);
    // The embedded server (its database and, on a first start, the hash of
    // the administrator's password) starts on its own thread from the
    // arguments left, which keep --server. It outlives reloads: a reload
    // starts the session again, not the server.
    Desktop desktop(options, context, std::move(args), std::move(openFile), std::move(views));
    return desktop.run();
}

}  // namespace qelvo::desktop
