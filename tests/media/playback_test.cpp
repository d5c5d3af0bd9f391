// The engine's own player reading files through the loopback media server,
// from a page on a custom scheme as the program's page is: every container
// and codec the hints promise and the timers' usual MKV sources play and
// their play head advances.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../common/services.h"
#include "media_files.h"
#include "media_server.h"

// GTK and the engine keep allocations until exit on purpose.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace qelvo::desktop {
namespace {

using media::testing::mediaPath;

std::string page;  // what the test scheme serves

void servePage(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* body = g_memory_input_stream_new_from_data(g_strdup(page.c_str()), page.size(), g_free);
    webkit_uri_scheme_request_finish(request, body, page.size(), "text/html");
    g_object_unref(body);
}

// Loads a page playing `url` and waits until its play head passed 1 s or it
// failed; returns what the page reported in its title.
std::string playFor(WebKitWebView* view, const std::string& url) {
    page = "<!doctype html><video id=v muted autoplay src='" + url +
           "'></video><script>"
           "const v = document.getElementById('v');"
           "v.addEventListener('timeupdate', () => { if (v.currentTime > 1) document.title = 'playing'; });"
           "v.addEventListener('error', () => { document.title = 'error ' + v.error.code; });"
           "</script>";
    webkit_web_view_load_uri(view, "qtest://app/index.html");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        g_main_context_iteration(nullptr, FALSE);
        const char* title = webkit_web_view_get_title(view);
        std::string t = title ? title : "";
        if (t == "playing" || t.starts_with("error")) return t;
        if (std::chrono::steady_clock::now() > end) return "timed out";
        g_usleep(2000);
    }
}

TEST(Playback, ServedFilesPlayInTheEnginesPlayer) {
    // No accessibility bus: it would outlive the test holding its output open.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    QELVO_NEED_SERVICE(std::getenv("DISPLAY") && gtk_init_check(nullptr, nullptr), "a display");
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "qtest", servePage, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    gtk_widget_show_all(window);

    MediaServer server;
    for (const char* name :
         {"hevc-aac.mkv", "hevc-opus.mkv", "h264-aac.mp4", "vp9-opus.webm", "audio.flac", "video-only.mp4"}) {
        auto url = server.create(mediaPath(name));
        ASSERT_TRUE(url) << name;
        EXPECT_EQ(playFor(view, *url), "playing") << name;
        server.release(*url);
    }
    gtk_widget_destroy(window);
    g_object_unref(context);
}

}  // namespace
}  // namespace qelvo::desktop
