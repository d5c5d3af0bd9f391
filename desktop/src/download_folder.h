#pragma once
// Saving files into the user's download folder: the XDG download directory,
// or ~/Downloads when none is set up; created when missing.

#include "platform/dispatcher.h"
#include "platform/downloads.h"

namespace qelvo::desktop {

class DownloadFolder final : public platform::Downloads {
public:
    explicit DownloadFolder(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    void save(std::string fileName, std::string bytes,
              std::function<void(std::optional<std::string>)> done) override;

    // The folder downloads go to.
    static std::string path();

private:
    platform::Dispatcher& dispatcher_;
};

}  // namespace qelvo::desktop
