/*
 * Rewrites the index page's text in one pass, putting style sheets inline and then the starting
 * screen into the root element.
 */
#include "first_page.h"

namespace qelvo::desktop {

std::string firstPage(std::string index,
                      const std::function<std::optional<std::string>(std::string_view href)>& sheet,
                      std::string_view screen) {
    static constexpr std::string_view linkStart = "<link rel=\"stylesheet\" href=\"";
    for (std::size_t at = index.find(linkStart); at != std::string::npos; at = index.find(linkStart, at)) {
        std::size_t hrefStart = at + linkStart.size();
        std::size_t hrefEnd = index.find('"', hrefStart);
        std::size_t end = index.find('>', hrefEnd);
        // A missing closing quote makes both searches give npos; the remaining links then stay as
        // they are.
        if (hrefEnd == std::string::npos || end == std::string::npos) break;
        auto css = sheet(std::string_view(index).substr(hrefStart, hrefEnd - hrefStart));
        if (!css) {
            at = end;
            continue;
        }
        std::string style = "<style>" + *css + "</style>";
        index.replace(at, end + 1 - at, style);
        // Resumes after the inserted text, so a link tag inside a sheet is not expanded.
        at += style.size();
    }
    static constexpr std::string_view root = "<div id=\"root\">";
    if (auto at = index.find(root); at != std::string::npos) index.insert(at + root.size(), screen);
    return index;
}

}  // namespace qelvo::desktop
