#include "app_context.h"

#include "assets.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>

namespace qelvo::desktop {

namespace {

// Building the context decompresses and checks every page asset; on its own
// thread with a fixed 8 MiB stack it does not depend on the stack size the
// program was started with (ulimit -s, or a launcher's thread).
constexpr std::size_t stackSize = 8 * 1024 * 1024;
// Sets a start-up failure apart from the ordinary failure status 1 and from
// the 128+N of a signal, so a launcher can tell that the window never came up.
constexpr int failureStatus = 101;

// Assets the page refers to by their fixed names.
constexpr const char* requiredAssets[] = {"/index.html", "/favicon.ico", "/icon-tile.png", "/logo-mark.png",
                                          "/apple-touch-icon.png"};

struct Job {
    std::optional<AppContext> context;
    std::string error;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(failureStatus);
}

}  // namespace

AppContext buildAppContext() {
    AppContext context;
    for (const char* path : requiredAssets)
        if (!readAsset(path)) throw std::runtime_error(std::string("page asset missing or damaged: ") + path);
    context.iconPng = readAsset("/icon-tile.png")->bytes;
    return context;
}

AppContext buildAppContextOnLargeStack() {
    Job job;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0) fail("unable to create thread with 8MiB stack");
    bool created =
        pthread_attr_setstacksize(&attr, stackSize) == 0 && pthread_create(
                                                                &thread, &attr,
                                                                [](void* data) -> void* {
                                                                    auto* j = static_cast<Job*>(data);
                                                                    try {
                                                                        j->context = buildAppContext();
                                                                    } catch (const std::exception& e) {
                                                                        j->error = e.what();
                                                                    }
                                                                    return nullptr;
                                                                },
                                                                &job) == 0;
    pthread_attr_destroy(&attr);
    if (!created) fail("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (!job.context) fail("error while building the QELVO application context: " + job.error);
    return std::move(*job.context);
}

}  // namespace qelvo::desktop
