#pragma once
// The window operations the interface asks for, on the program's GTK window.

#include "platform/observers.h"
#include "platform/window.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>

namespace qelvo::desktop {

class WindowOps final : public platform::Window {
public:
    // Once the window is destroyed, every operation does nothing.
    explicit WindowOps(GtkWindow* window);
    ~WindowOps() override;
    WindowOps(const WindowOps&) = delete;
    WindowOps& operator=(const WindowOps&) = delete;

    void minimize() override;
    void toggleMaximize() override;
    void close() override;
    void startDrag() override;
    std::optional<bool> isMaximized() const override;
    platform::Subscription onResize(std::function<void()> listener) override;

private:
    static gboolean onStateEvent(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    void notify();
    static void onDestroy(GtkWidget*, gpointer self);

    GtkWindow* window_;
    bool maximized_ = false;
    int width_ = 0, height_ = 0;
    gulong stateHandler_ = 0, configureHandler_ = 0, destroyHandler_ = 0;
    platform::ObserverList<> listeners_;
};

}  // namespace qelvo::desktop
