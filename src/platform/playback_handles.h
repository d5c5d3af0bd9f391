#pragma once
// Playback handles for local media files. The page's player cannot read
// files from the page's own scheme, so each file the user chose or dropped
// gets an address of its own that only the player is meant to read;
// releasing the handle makes the address answer nothing again.

#include <optional>
#include <string>

namespace qelvo::platform {

class PlaybackHandles {
public:
    virtual ~PlaybackHandles() = default;
    // An address the player reads the file at `path` from. Only for a path
    // the user chose or dropped. Nothing when it is not a readable regular
    // file.
    virtual std::optional<std::string> create(const std::string& path) = 0;
    // The address stops answering; an unknown address is ignored.
    virtual void release(const std::string& url) = 0;
};

}  // namespace qelvo::platform
