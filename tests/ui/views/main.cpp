// qelvo-testviews: the desktop host showing one test view, chosen with
// --view NAME. Built only with the tests.
#include "drop_catcher.h"
#include "host.h"
#include "test_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace qelvo;

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    desktop::Host host(desktop::takeHostOptions(args), desktop::buildAppContext());
    std::string name = "list";
    if (auto it = std::find(args.begin(), args.end(), "--view"); it != args.end() && it + 1 != args.end()) {
        name = *(it + 1);
        args.erase(it, it + 2);
    }
    ui::Runtime* runtime = nullptr;
    testviews::ViewContext cx{host.dispatcher(),
                              [&] {
                                  if (runtime) runtime->invalidate();
                              },
                              args, &host.services()};
    const std::map<std::string, std::unique_ptr<testviews::TestView> (*)(testviews::ViewContext&)> views = {
        {"list", testviews::makeListView},     {"input", testviews::makeInputView},
        {"escape", testviews::makeEscapeView}, {"subtitle-table", testviews::makeSubtitleTableView},
        {"kit", testviews::makeKitView},
    };
    auto make = views.find(name);
    if (make == views.end()) {
        std::fprintf(stderr, "unknown view %s\n", name.c_str());
        return 2;
    }
    auto view = make->second(cx);
    ui::Runtime ui(host.dispatcher(), host.transport(), [&] { return view->render(); });
    runtime = &ui;
    host.attach(ui);
    host.onQuestion([&host](const nlohmann::json& question, desktop::Host::Reply reply) {
        // Files cannot be dropped on the window from a test: this feeds a
        // drop's URI list to the same intake the window system's drop uses.
        if (question.is_object() && question.contains("dropUris") && question["dropUris"].is_array()) {
            std::vector<std::string> uris;
            for (const auto& u : question["dropUris"])
                if (u.is_string()) uris.push_back(u.get<std::string>());
            host.drops().receive(uris);
            reply(true);
            return;
        }
        reply({{"echo", question}});
    });
    view->attach(ui);
    return host.run();
}
