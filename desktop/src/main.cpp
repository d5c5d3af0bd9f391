// QELVO Tools: the desktop program.
#include "host.h"

#include "ui/element.h"

#include <gtk/gtk.h>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    qelvo::desktop::Host host(qelvo::desktop::takeHostOptions(args));
    // The application frame takes this place once it exists.
    qelvo::ui::Runtime runtime(host.dispatcher(), host.transport(), [] {
        return qelvo::ui::el("div").cls("boot-screen").text("QELVO Tools").build();
    });
    host.attach(runtime);
    return host.run();
}
