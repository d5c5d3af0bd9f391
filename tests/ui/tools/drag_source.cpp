// A file manager's part in drop tests: a small window that drags one file.
// Usage: qelvo-dragsource X Y FILE. The window sits at (X, Y) on the screen;
// a drag started on it offers FILE's URI as text/uri-list, as file managers
// do, and the program ends when the drag ends.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

gchar* uri = nullptr;

void offer(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    gchar* uris[] = {uri, nullptr};
    gtk_selection_data_set_uris(data, uris);
}

void ended(GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: qelvo-dragsource X Y FILE\n");
        return 2;
    }
    uri = g_filename_to_uri(argv[3], nullptr, nullptr);
    if (!uri) {
        std::fprintf(stderr, "qelvo-dragsource: %s is not an absolute path\n", argv[3]);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "qelvo-dragsource");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag"));
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(box);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(offer), nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(ended), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
