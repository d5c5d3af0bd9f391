#pragma once
// What the shell builds before the window exists: the window's fixed
// configuration and the program icon. Built on a thread of its own with an
// 8 MiB stack.

#include <string>

namespace qelvo::desktop {

struct WindowConfig {
    std::string label = "main";
    std::string title = "Tarnel·字幕协同工作台 · QELVO Tools";
    int width = 1280, height = 820;        // the page area, logical pixels
    int minWidth = 1000, minHeight = 660;  // no maximum
    bool centred = true;
    bool decorated = false;  // the page draws its own title bar
    bool resizable = true;
};

struct AppContext {
    WindowConfig window;
    std::string iconPng;  // the brand tile, the window's icon
};

// Builds the context, checking that every page asset is in the program.
// Throws std::runtime_error naming what is missing.
AppContext buildAppContext();

// Runs buildAppContext on a thread with an 8 MiB stack and waits for it.
// On failure prints why to standard error and exits with status 101.
AppContext buildAppContextOnLargeStack();

}  // namespace qelvo::desktop
