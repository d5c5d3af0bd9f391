#pragma once
// What the platform offers the interface, handed to the frame and its views
// as one bundle. The shell owns every part and outlives the views.

#include "clipboard.h"
#include "dialogs.h"
#include "dispatcher.h"
#include "downloads.h"
#include "dropped_files.h"
#include "playback_handles.h"
#include "window.h"

namespace qelvo::platform {

struct Services {
    Dispatcher& dispatcher;
    Window* window;  // null when the interface runs without a window of its own
    Dialogs& dialogs;
    Clipboard& clipboard;
    Downloads& downloads;
    DroppedFiles& droppedFiles;
    PlaybackHandles* playback = nullptr;  // null where media cannot be played (tests without a window)
};

}  // namespace qelvo::platform
