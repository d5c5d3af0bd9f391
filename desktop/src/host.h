#pragma once
// The desktop host: a GTK window holding the web view that shows the page,
// the qelvo:// scheme that serves the embedded assets, and the bridge that
// carries patch batches to the page and events back to the UI runtime.

#include "app_context.h"
#include "platform/services.h"
#include "ui/runtime.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelvo::desktop {

struct HostOptions {
    // Let WebKitWebDriver drive the window (interface tests).
    bool automation = false;
    // Print when the page's first frame is on screen (start-up benchmark).
    bool reportFirstPaint = false;
    // Stamp each patch batch with the times of its steps (keystroke breakdown benchmark).
    bool traceBatches = false;
    // HTML the page shows until the program's first batch (the starting screen).
    std::string firstScreen;
};

class DropCatcher;

// Takes the options the host understands out of `args`.
HostOptions takeHostOptions(std::vector<std::string>& args);

class Host {
public:
    using Reply = std::function<void(const nlohmann::json& answer)>;
    using QuestionHandler = std::function<void(const nlohmann::json& question, Reply reply)>;

    // GTK must be initialised first.
    Host(HostOptions options, const AppContext& context);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    platform::Dispatcher& dispatcher();
    // The window, dialogs, clipboard, downloads and dropped files.
    platform::Services& services();
    // Where files dropped on the window arrive.
    DropCatcher& drops();
    ui::Transport& transport();
    // Page events go to `runtime` from now on.
    void attach(ui::Runtime& runtime);
    // Questions the page asks with qelvo.ask(question) are answered here;
    // the reply may come later, on the UI thread. Only test programs install
    // a handler; until one is installed the page has no such channel.
    void onQuestion(QuestionHandler handler);
    // Shows the window, loads the page and runs until the window closes.
    int run();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelvo::desktop
