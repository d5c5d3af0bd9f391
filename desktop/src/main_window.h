#pragma once
// The program's one window, built from its fixed configuration: no system
// frame (the page draws the title bar), resizable from thin strips along its
// edges, centred, with the program icon.

#include "app_context.h"

#include <gtk/gtk.h>

namespace qelvo::desktop {

// Applies `context` to `window` and puts `content` (the web view) in it.
void setUpMainWindow(GtkWindow* window, GtkWidget* content, const AppContext& context);

}  // namespace qelvo::desktop
