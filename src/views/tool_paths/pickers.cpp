/*
 * Opens a system chooser and, when a path comes back, hands it over and redraws, all through a
 * guarded callback.
 */
#include "pickers.h"

#include "ui/kit/pickers.h"

namespace qelvo::views {

void Pickers::pick(PathKind kind, std::string_view title, std::string_view defaultPath, Chosen chosen) {
    auto done = guard_.guarded([this, chosen = std::move(chosen)](std::optional<std::string> path) {
        if (!path) return;
        // Runs before the redraw, so the new drawing can already show the path.
        chosen(*path);
        redraw_();
    });
    if (kind == PathKind::Directory)
        ui::kit::pickDirectory(dialogs_, title, defaultPath, std::move(done));
    else
        ui::kit::pickFile(dialogs_, title, defaultPath, std::move(done));
}

}  // namespace qelvo::views
