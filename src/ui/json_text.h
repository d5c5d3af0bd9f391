#pragma once
// JSON string literals written straight into an output buffer, for the
// large patch batches where building a JSON value first costs too much.

#include <string>
#include <string_view>

namespace qelvo::ui {

// Appends `text` as a quoted JSON string. Invalid UTF-8 becomes U+FFFD, and
// "<", ">", "&" and the line separators are written as \u escapes, so the
// result is also safe inside a script the page evaluates.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace qelvo::ui
