// QELVO Tools: the desktop program.
#include "app_context.h"
#include "host.h"
#include "identity.h"
#include "work_session.h"

#include "ui/element.h"
#include "ui/kit/title_bar.h"
#include "ui/kit/toasts.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int failureStatus = 101;

void printHelp() {
    std::printf(
        "%s %s — %s\n\n"
        "Usage: qelvo [OPTION]\n\n"
        "  --help                 show this help and exit\n"
        "  --version              show the version and exit\n"
        "  --automation           let WebKitWebDriver drive the window (interface tests)\n"
        "  --report-first-paint   print \"first-paint <CLOCK_MONOTONIC ns>\" once the page is on screen\n",
        qelvo::desktop::identity::productName, qelvo::desktop::identity::version,
        qelvo::desktop::identity::description);
}

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qelvo::desktop;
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
    HostOptions options = takeHostOptions(args);
    Host host(options, context);
    WorkSession work(host.dispatcher(), args);
    // The application frame takes this place once it exists.
    qelvo::ui::Runtime* ui = nullptr;
    auto redraw = [&ui] {
        if (ui) ui->invalidate();
    };
    qelvo::ui::kit::TitleBar titleBar(host.services().window, redraw);
    qelvo::ui::kit::ToastList toasts(host.dispatcher(), redraw);
    auto statusShown = work.persistence.subscribe([&](const qelvo::state::PersistenceStatus&) { redraw(); });
    qelvo::ui::Runtime runtime(host.dispatcher(), host.transport(), [&] {
        auto boot = qelvo::ui::el("div").cls("boot-screen");
        boot.child(qelvo::ui::el("div").text("QELVO Tools"));
        // Generated on the first start and kept nowhere: this run is the
        // only time the user can read it.
        if (!work.server.initialAdminPassword.empty())
            boot.child(qelvo::ui::el("div")
                           .cls("warn-box")
                           .text("初始管理员账号 admin 的密码：" + work.server.initialAdminPassword +
                                 "（只显示这一次，请登录后尽快修改）"));
        if (auto notice = persistenceNotice(work.persistence.status()); !notice.empty())
            boot.child(qelvo::ui::el("div").cls("warn-box").text(notice));
        return qelvo::ui::el("div")
            .child(titleBar.render())
            .child(std::move(boot))
            .child(toasts.render())
            .build();
    });
    ui = &runtime;
    if (options.reportFirstPaint)
        runtime.onPainted([reported = false](std::uint64_t) mutable {
            if (reported) return;
            reported = true;
            std::printf("first-paint %lld\n", monotonicNs());
            std::fflush(stdout);
        });
    host.attach(runtime);
    return host.run();
}
