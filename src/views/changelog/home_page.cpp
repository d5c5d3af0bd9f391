/*
 * Picks the home page address anew on each call, from the environment or the built-in default.
 */
#include "views/changelog/home_page.h"

#include <cstdlib>
#include <string_view>

namespace qelvo::views::changelog {

std::string homePageUrl() {
    const char* set = std::getenv("QELVO_HOME_URL");
    // An unset variable gives null, from which no string_view may be built.
    const std::string_view url = set ? set : "";
    if (url.starts_with("https://") || url.starts_with("http://")) return std::string(url);
    return defaultHomePageUrl;
}

}  // namespace qelvo::views::changelog
