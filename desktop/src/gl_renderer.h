#pragma once
// What draws the display's OpenGL. The engine composites layered pages with
// OpenGL; when the CPU draws it (Mesa's llvmpipe, as under Xvfb or on a
// machine without a usable GPU) every composited frame costs several times
// the whole frame of a page the engine paints directly.

#include <gtk/gtk.h>

namespace qelvo::desktop {

// True when the display gives no OpenGL context, or one drawn by the CPU.
// Asked of a hidden window of its own: a GL context made on the program's
// window left it refusing some events (a file chooser's drop now and then).
bool glDrawnByCpu();

}  // namespace qelvo::desktop
