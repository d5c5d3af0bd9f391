// The smallest comparable program: a GTK window holding a WebKitGTK view
// that shows an empty page. With --report-first-paint it prints, like qelvo,
// "first-paint <CLOCK_MONOTONIC ns>" once the page's first frame is on screen.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// A timer set in a frame callback runs once that frame is on screen.
constexpr const char* page =
    "<!doctype html><html><head><meta charset=utf-8></head><body>"
    "<script>requestAnimationFrame(() => setTimeout(() => "
    "window.webkit.messageHandlers.painted.postMessage('1'), 0));</script></body></html>";

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    bool report = argc > 1 && std::strcmp(argv[1], "--report-first-paint") == 0;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::painted",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer on) {
                         static bool done = false;
                         if (done || !on) return;
                         done = true;
                         std::printf("first-paint %lld\n", monotonicNs());
                         std::fflush(stdout);
                     }),
                     report ? &report : nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "painted");
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "qelvo-bench://empty/");
    gtk_main();
    return 0;
}
