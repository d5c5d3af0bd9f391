#pragma once
// JSON string literals written straight into an output buffer, for the
// writers that skip building a JSON value first (the saved state, the page's
// patch batches).

#include <string>
#include <string_view>

namespace qelvo::text {

enum class JsonEscape {
    // Only what JSON requires: quote, backslash and control characters.
    data,
    // Also "<", ">", "&", U+2028 and U+2029, so that the literal is safe
    // inside a script the page evaluates.
    script,
};

// Appends `text` as a quoted JSON string. Each byte that is not part of
// well-formed UTF-8 becomes one U+FFFD.
void appendJsonString(std::string& out, std::string_view text, JsonEscape escape = JsonEscape::data);

}  // namespace qelvo::text
