#include "drop_catcher.h"

#include <utility>

namespace qelvo::desktop {

DropCatcher::DropCatcher(GtkWidget* view) : view_(GTK_WIDGET(g_object_ref(view))) {
    // Connected before the engine's own handler runs, and never stops the
    // signal, so the page still sees the drop.
    handler_ = g_signal_connect(view_, "drag-data-received",
                                G_CALLBACK(+[](GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* data,
                                               guint, guint, gpointer self) {
                                    std::vector<std::string> uris;
                                    if (gchar** list = gtk_selection_data_get_uris(data)) {
                                        for (gchar** u = list; *u; ++u) uris.emplace_back(*u);
                                        g_strfreev(list);
                                    }
                                    static_cast<DropCatcher*>(self)->receive(uris);
                                }),
                                this);
}

DropCatcher::~DropCatcher() {
    // Destroying the window already dropped the handler.
    if (g_signal_handler_is_connected(view_, handler_)) g_signal_handler_disconnect(view_, handler_);
    g_object_unref(view_);
}

void DropCatcher::receive(const std::vector<std::string>& uris) {
    paths_.clear();
    for (const auto& uri : uris) {
        // Only local files have a path; other URIs are left out.
        if (gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr)) {
            paths_.emplace_back(path);
            g_free(path);
        }
    }
}

std::vector<std::string> DropCatcher::take() { return std::exchange(paths_, {}); }

}  // namespace qelvo::desktop
