/*
 * Applies a window configuration to a GTK window and lays eight invisible strips over its content.
 * A press on a strip hands the drag to the window manager, which does the resizing. Each strip
 * carries a pointer into the static `edges` table, from which its handlers read the direction and
 * the cursor. A window-state handler hides the strips while the window is maximised or fullscreen.
 */
#include "main_window.h"

#include "identity.h"

#include <array>
#include <vector>

namespace qelvo::desktop {

namespace {

constexpr int edgeWidth = 5;    // of the resize strips along the sides
constexpr int cornerSize = 12;  // of the resize squares in the corners

// One strip: an axis aligned FILL is stretched along the window, and a strip with FILL on neither
// axis is a corner.
struct Edge {
    GdkWindowEdge edge;
    const char* cursor;
    GtkAlign halign, valign;
};

// Sides come before corners because later overlay children lie on top: where a 5-pixel side and a
// 12-pixel corner overlap, the corner gets the pointer.
constexpr std::array<Edge, 8> edges{{
    {GDK_WINDOW_EDGE_NORTH, "n-resize", GTK_ALIGN_FILL, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_SOUTH, "s-resize", GTK_ALIGN_FILL, GTK_ALIGN_END},
    {GDK_WINDOW_EDGE_WEST, "w-resize", GTK_ALIGN_START, GTK_ALIGN_FILL},
    {GDK_WINDOW_EDGE_EAST, "e-resize", GTK_ALIGN_END, GTK_ALIGN_FILL},
    {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START},
    {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END},
    {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END},
}};

// An undecorated window has no frame to resize it by: invisible strips over
// the page's edges start the window manager's resize instead.
GtkWidget* resizeStrip(GtkWindow* window, const Edge& e) {
    GtkWidget* box = gtk_event_box_new();
    // With no visible window the box only catches input, so the page still shows through.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
    gtk_widget_set_halign(box, e.halign);
    gtk_widget_set_valign(box, e.valign);
    bool corner = e.halign != GTK_ALIGN_FILL && e.valign != GTK_ALIGN_FILL;
    // -1 sets no size of its own on a filled axis. The north strip becomes full width by 5 pixels,
    // the north-west one 12 by 12.
    gtk_widget_set_size_request(box,
                                e.halign == GTK_ALIGN_FILL ? -1
                                : corner                   ? cornerSize
                                                           : edgeWidth,
                                e.valign == GTK_ALIGN_FILL ? -1
                                : corner                   ? cornerSize
                                                           : edgeWidth);
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK);
    // Only the address is stored, so `e` must outlive the widget; the elements of `edges` do, a
    // temporary would not.
    g_object_set_data(G_OBJECT(box), "qelvo-edge", const_cast<Edge*>(&e));
    // The strip's input window is only reachable from its events: give it
    // its cursor when the pointer first enters.
    g_signal_connect(
        box, "enter-notify-event", G_CALLBACK(+[](GtkWidget* w, GdkEventCrossing* ev, gpointer) -> gboolean {
            auto* edge = static_cast<const Edge*>(g_object_get_data(G_OBJECT(w), "qelvo-edge"));
            GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(w), edge->cursor);
            gdk_window_set_cursor(ev->window, cursor);
            // The GDK window keeps its own reference to the cursor. A theme without this name
            // gives null, which leaves the parent window's cursor in use.
            if (cursor) g_object_unref(cursor);
            return FALSE;
        }),
        nullptr);
    g_signal_connect(box, "button-press-event",
                     G_CALLBACK(+[](GtkWidget* w, GdkEventButton* ev, gpointer win) -> gboolean {
                         // A double click also sends a GDK_2BUTTON_PRESS event; only the plain
                         // left press may start a drag.
                         if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS) return FALSE;
                         auto* edge = static_cast<const Edge*>(g_object_get_data(G_OBJECT(w), "qelvo-edge"));
                         // The window manager takes over from here, so it needs screen coordinates
                         // and the time of the press, not positions within the strip.
                         gtk_window_begin_resize_drag(
                             GTK_WINDOW(win), edge->edge, static_cast<int>(ev->button),
                             static_cast<int>(ev->x_root), static_cast<int>(ev->y_root), ev->time);
                         return TRUE;
                     }),
                     window);
    return box;
}

// Offers the picture in seven square sizes, or the themed icon name when the bytes do not decode.
void setIcons(GtkWindow* window, const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool loaded =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf, so the loader must stay alive until the scaling below is done.
    GdkPixbuf* tile = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (tile) {
        GList* icons = nullptr;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            icons = g_list_append(icons, gdk_pixbuf_scale_simple(tile, size, size, GDK_INTERP_HYPER));
        gtk_window_set_icon_list(window, icons);
        // The window holds its own references to the icons; these are the ones made by scaling.
        g_list_free_full(icons, g_object_unref);
    } else {
        gtk_window_set_icon_name(window, identity::programName);
    }
    if (!loaded) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
}

}  // namespace

// A GtkWindow holds one child, so call this once per window, with `content` not yet inside another
// container.
void setUpMainWindow(GtkWindow* window, GtkWidget* content, const AppContext& context) {
    const WindowConfig& c = context.window;
    gtk_widget_set_name(GTK_WIDGET(window), c.label.c_str());
    gtk_window_set_role(window, c.label.c_str());
    gtk_window_set_title(window, c.title.c_str());
    gtk_window_set_decorated(window, c.decorated);
    gtk_window_set_resizable(window, c.resizable);
    gtk_window_set_default_size(window, c.width, c.height);
    GdkGeometry hints{};
    hints.min_width = c.minWidth;
    hints.min_height = c.minHeight;
    // Only the minimum size is flagged as set, so the zeros in the other fields of `hints` are
    // ignored.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (c.centred) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    setIcons(window, context.iconPng);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), content);
    std::vector<GtkWidget*> strips;
    for (const Edge& e : edges) {
        GtkWidget* strip = resizeStrip(window, e);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), strip);
        strips.push_back(strip);
    }
    gtk_container_add(GTK_CONTAINER(window), overlay);
    // A maximised window is not resized by its edges.
    auto* list = new std::vector<GtkWidget*>(std::move(strips));
    g_signal_connect_data(
        window, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* ev, gpointer data) -> gboolean {
            // Tests the new state as a whole, so any change that leaves both flags clear brings
            // the strips back.
            bool free = !(ev->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
            for (GtkWidget* s : *static_cast<std::vector<GtkWidget*>*>(data)) gtk_widget_set_visible(s, free);
            return FALSE;
        }),
        list, [](gpointer data, GClosure*) { delete static_cast<std::vector<GtkWidget*>*>(data); },
        G_CONNECT_DEFAULT);
}

}  // namespace qelvo::desktop
