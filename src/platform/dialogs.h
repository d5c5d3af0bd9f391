#pragma once
// The native dialogs: the file chooser, the message box and the confirmation
// box. Each is asynchronous: the call returns at once and `done` runs later
// on the UI thread, exactly once.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::platform {

struct OpenDialog {
    enum class Choose { File, Directory };
    Choose choose = Choose::File;
    std::string title;
    // Where the chooser starts; nothing lets the system decide.
    std::optional<std::string> defaultPath;
    // File name extensions offered, without the dot ("srt"); empty offers every file.
    std::vector<std::string> extensions;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen paths: empty when the user cancelled or the dialog failed.
    virtual void open(OpenDialog request, std::function<void(std::vector<std::string> chosen)> done) = 0;
    virtual void message(std::string text, std::function<void()> done) = 0;
    // `done(true)` only when the user consented.
    virtual void confirm(std::string text, std::function<void(bool accepted)> done) = 0;
};

}  // namespace qelvo::platform
