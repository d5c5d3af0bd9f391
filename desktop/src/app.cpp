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
#include "ui/kit/title_bar.h"
#include "ui/kit/toasts.h"
#include "views/changelog/home_page.h"

#include <gtk/gtk.h>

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
    // The embedded server (its database and, on a first start, the hash of
    // the administrator's password: a good part of a second) starts on its
    // own thread while the window and the page load; the session starts once
    // the server's address is known. It outlives reloads: a reload starts the
    // session again, not the server.
    ServerStart serverStart(args);
    HostOptions options = takeHostOptions(args);
    // Opened by the first frame only: a restart must not import it again.
    std::string openFile = subtitleFileArgument(args);
    Host host(options, context);
    std::string serverProblem;
    ServerChoice server;

    ui::Runtime* runtime = nullptr;
    auto redraw = [&runtime] {
        if (runtime) runtime->invalidate();
    };
    ui::kit::TitleBar titleBar(host.services().window, redraw);
    ui::kit::ToastList toasts(host.dispatcher(), redraw);
    std::unique_ptr<WorkSession> work;
    std::unique_ptr<shell::Frame> frame;
    platform::Subscription saving;

    ui::Runtime ui(host.dispatcher(), host.transport(),
                   [&] { return frame ? frame->render() : shell::renderStarting(titleBar); });
    runtime = &ui;
    std::function<void(bool)> restart;
    auto start = [&] {
        work = std::make_unique<WorkSession>(host.dispatcher(), server.baseUrl);
        saving = work->persistence.subscribe([&](const state::PersistenceStatus&) { redraw(); });
        shell::FrameHooks hooks{
            .restart = [&](bool resetData) { restart(resetData); },
            .notices =
                [&] {
                    std::vector<std::string> lines;
                    // Generated on the first start and kept nowhere: this
                    // run is the only time the user can read it.
                    if (!server.initialAdminPassword.empty() && !work->auth.current())
                        lines.push_back("初始管理员账号 admin 的密码：" + server.initialAdminPassword +
                                        "（只显示这一次，请登录后尽快修改；遗失时可按 README 中 qelvo-server "
                                        "set-password 的说明重设）");
                    if (!serverProblem.empty()) lines.push_back("内置协作服务器未能启动：" + serverProblem);
                    if (auto notice = persistenceNotice(work->persistence.status()); !notice.empty())
                        lines.push_back(notice);
                    return lines;
                },
            .homeUrl = qelvo::views::changelog::homePageUrl(),
            .openFile = std::exchange(openFile, std::string()),
        };
        frame = std::make_unique<shell::Frame>(
            ui::ViewContext{work->store, work->auth, host.services(), toasts, ui, redraw}, titleBar,
            std::move(hooks), views);
    };
    restart = [&](bool resetData) {
        // The views and the session go first: nothing may call into them after.
        frame.reset();
        saving.reset();
        work.reset();
        if (resetData) state::SqliteKeyValueStorage(state::defaultStoragePath()).remove(state::stateKey);
        start();
        ui.resetPage();
    };
    serverStart.whenDone(host.dispatcher(), [&](ServerStart::Result started) {
        server = std::move(started.choice);
        serverProblem = std::move(started.problem);
        start();
        ui.invalidate();
    });
    ui.onRenderFailed([&](std::exception_ptr error) {
        if (frame) frame->renderFailed(error);
    });
    if (options.reportFirstPaint)
        ui.onPainted([reported = false](std::uint64_t) mutable {
            if (reported) return;
            reported = true;
            std::printf("first-paint %lld\n", monotonicNs());
            std::fflush(stdout);
        });
    host.attach(ui);
    int status = host.run();
    frame.reset();
    return status;
}

}  // namespace qelvo::desktop
