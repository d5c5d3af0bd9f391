#include "gl_renderer.h"

#include <epoxy/gl.h>

#include <cstring>

namespace qelvo::desktop {

bool glDrawnByCpu() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(window);
    GError* error = nullptr;
    GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(window), &error);
    if (context && !gdk_gl_context_realize(context, &error)) g_clear_object(&context);
    if (!context) {
        g_clear_error(&error);
        gtk_widget_destroy(window);
        return true;
    }
    gdk_gl_context_make_current(context);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    bool cpu = !renderer || std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
               std::strstr(renderer, "swrast") || std::strstr(renderer, "Software Rasterizer");
    gdk_gl_context_clear_current();
    g_object_unref(context);
    gtk_widget_destroy(window);
    return cpu;
}

}  // namespace qelvo::desktop
