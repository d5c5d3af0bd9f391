#include "gl_renderer.h"

#include <epoxy/gl.h>

#include <cstring>
#include <filesystem>

namespace qelvo::desktop {

namespace {

// A GPU driver opens a device node: DRM's (Mesa, and NVIDIA's with its DRM
// module) or NVIDIA's own.
bool hasGpuDevice() {
    std::error_code error;
    return std::filesystem::exists("/dev/dri", error) || std::filesystem::exists("/dev/nvidiactl", error);
}

}  // namespace

bool glDrawnByCpu() {
    // Without one only the CPU can draw, and the probe below costs about
    // 40 ms of the start.
    if (!hasGpuDevice()) return true;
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
