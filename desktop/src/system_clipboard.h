#pragma once
// The system clipboard (the CLIPBOARD selection) over GTK.

#include "platform/clipboard.h"
#include "platform/dispatcher.h"

namespace qelvo::desktop {

class SystemClipboard final : public platform::Clipboard {
public:
    explicit SystemClipboard(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    void writeText(std::string text, std::function<void(bool)> done) override;

private:
    platform::Dispatcher& dispatcher_;
};

}  // namespace qelvo::desktop
