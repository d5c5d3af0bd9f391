#pragma once
// The page as the window first loads it: index.html with its style sheets
// written in and the starting screen already in its root. The engine then
// paints the first frame from this one response, without waiting for the
// style sheets, the scripts or the program's first batch, which replaces
// the starting screen when it comes.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::desktop {

// Each `<link rel="stylesheet" href="...">` of `index` whose sheet `sheet`
// gives becomes a <style> element with it (others stay links); `screen`
// (HTML) goes into the empty `<div id="root">`.
std::string firstPage(std::string index,
                      const std::function<std::optional<std::string>(std::string_view href)>& sheet,
                      std::string_view screen);

}  // namespace qelvo::desktop
