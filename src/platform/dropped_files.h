#pragma once
// Files dropped from the desktop onto the window. The engine gives the page
// neither the files nor their paths, so the shell catches the drop before the
// page sees it; a drop handler then takes the paths from here.

#include <string>
#include <vector>

namespace qelvo::platform {

class DroppedFiles {
public:
    virtual ~DroppedFiles() = default;
    // The local paths of the last drop, oldest first; taking them empties the
    // list, so a later drop without files gives nothing.
    virtual std::vector<std::string> take() = 0;
};

}  // namespace qelvo::platform
