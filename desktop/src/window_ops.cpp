/*
 * Carries out window commands on a GtkWindow and tells listeners when its state or size changes.
 * Signal handlers keep a cached maximized flag, which the toggle and the query read, and a cached
 * size, which filters resize events. If GTK destroys the window first, the destroy handler clears
 * the pointer that the commands check.
 */
#include "window_ops.h"

#include <vector>

namespace qelvo::desktop {

WindowOps::WindowOps(GtkWindow* window) : window_(window) {
    maximized_ = gtk_window_is_maximized(window_);
    gtk_window_get_size(window_, &width_, &height_);
    stateHandler_ = g_signal_connect(window_, "window-state-event", G_CALLBACK(onStateEvent), this);
    configureHandler_ = g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
    destroyHandler_ = g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
}

// A null window means onDestroy has already disconnected the handlers. Otherwise they must go now,
// because they hold this object as a raw pointer.
WindowOps::~WindowOps() {
    if (!window_) return;
    for (gulong h : {stateHandler_, configureHandler_, destroyHandler_})
        g_signal_handler_disconnect(window_, h);
}

void WindowOps::onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<WindowOps*>(data);
    for (gulong h : {self->stateHandler_, self->configureHandler_, self->destroyHandler_})
        g_signal_handler_disconnect(self->window_, h);
    self->window_ = nullptr;
}

void WindowOps::minimize() {
    if (window_) gtk_window_iconify(window_);
}

void WindowOps::toggleMaximize() {
    if (!window_) return;
    if (maximized_)
        gtk_window_unmaximize(window_);
    else
        gtk_window_maximize(window_);
}

void WindowOps::close() {
    if (window_) gtk_window_close(window_);
}

void WindowOps::startDrag() {
    if (!window_) return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Button 1 is taken as the one held down, and x and y are root window coordinates.
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

std::optional<bool> WindowOps::isMaximized() const {
    if (!window_) return std::nullopt;
    return maximized_;
}

platform::Subscription WindowOps::onResize(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
}

void WindowOps::notify() { listeners_.notify(); }

gboolean WindowOps::onStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<WindowOps*>(data);
    self->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->notify();
    // FALSE lets the event go on to other handlers.
    return FALSE;
}

gboolean WindowOps::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<WindowOps*>(data);
    // Configure events also come when the window only moves; comparing sizes keeps a move from
    // notifying.
    if (event->width != self->width_ || event->height != self->height_) {
        self->width_ = event->width;
        self->height_ = event->height;
        self->notify();
    }
    return FALSE;
}

}  // namespace qelvo::desktop
