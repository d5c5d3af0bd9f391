/*
 * Asks the system's chooser for one path and reports it through a callback. Both public functions
 * go through pick and differ only in what may be chosen and in the extension filter, which
 * directories leave empty.
 */
#include "ui/kit/pickers.h"

#include "lib/text/trim.h"

namespace qelvo::ui::kit {

namespace {

void pick(platform::Dialogs& dialogs, platform::OpenDialog::Choose choose, std::string_view title,
          std::string_view defaultPath, PickDone done, std::vector<std::string> extensions) {
    platform::OpenDialog request{choose, std::string(title), std::nullopt, std::move(extensions)};
    // A blank path leaves defaultPath unset, so the request carries nothing rather than an empty
    // string.
    if (auto path = text::trim(defaultPath); !path.empty()) request.defaultPath = std::string(path);
    dialogs.open(std::move(request), [done = std::move(done)](std::vector<std::string> chosen) {
        if (!done) return;
        // An empty list becomes nullopt; otherwise only the first path is handed on.
        if (chosen.empty())
            done(std::nullopt);
        else
            done(std::move(chosen.front()));
    });
}

}  // namespace

void pickDirectory(platform::Dialogs& dialogs, std::string_view title, std::string_view defaultPath,
                   PickDone done) {
    pick(dialogs, platform::OpenDialog::Choose::Directory, title, defaultPath, std::move(done), {});
}

void pickFile(platform::Dialogs& dialogs, std::string_view title, std::string_view defaultPath, PickDone done,
              std::vector<std::string> extensions) {
    pick(dialogs, platform::OpenDialog::Choose::File, title, defaultPath, std::move(done),
         std::move(extensions));
}

}  // namespace qelvo::ui::kit
