#pragma once
// Files the program hands to the user: written into the user's download
// folder, never over a file that is already there.

#include <functional>
#include <optional>
#include <string>

namespace qelvo::platform {

class Downloads {
public:
    virtual ~Downloads() = default;
    // Saves `bytes` under `fileName` in the download folder, or under the
    // first free "name (n).ext" beside it. `done` runs later on the UI thread
    // with the path written, or nothing when the file could not be written.
    virtual void save(std::string fileName, std::string bytes,
                      std::function<void(std::optional<std::string> path)> done) = 0;
};

}  // namespace qelvo::platform
