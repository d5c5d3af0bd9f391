#pragma once
// The system clipboard.

#include <functional>
#include <string>

namespace qelvo::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Puts `text` on the clipboard; `done` runs later on the UI thread with
    // whether the clipboard took it.
    virtual void writeText(std::string text, std::function<void(bool ok)> done) = 0;
};

}  // namespace qelvo::platform
