#pragma once
// Catches files dropped on the web view at the GTK level, where their URIs
// are still known, and keeps their local paths for the page's drop handler.
// The drop itself goes on to the page untouched.

#include "platform/dropped_files.h"

#include <gtk/gtk.h>

namespace qelvo::desktop {

class DropCatcher final : public platform::DroppedFiles {
public:
    explicit DropCatcher(GtkWidget* view);
    ~DropCatcher() override;
    DropCatcher(const DropCatcher&) = delete;
    DropCatcher& operator=(const DropCatcher&) = delete;

    std::vector<std::string> take() override;

    // What a drop of the URI list `uris` does: keeps the local files among
    // them, replacing what an earlier drop left.
    void receive(const std::vector<std::string>& uris);

private:
    // Held so that disconnecting on destruction stays valid after the window is gone.
    GtkWidget* view_;
    gulong handler_ = 0;
    std::vector<std::string> paths_;
};

}  // namespace qelvo::desktop
