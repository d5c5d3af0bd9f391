/*
 * Writes an element tree as HTML in one depth-first walk that appends to a single string. Texts
 * and attribute values are escaped, while tag and attribute names go out as they stand, relying on
 * the checks in Element.
 */
#include "ui/html.h"

#include <array>
#include <string_view>

namespace qelvo::ui {

namespace {

// Elements the HTML parser closes by itself.
bool isVoid(std::string_view tag) {
    static constexpr std::array<std::string_view, 13> tags = {
        "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"};
    for (auto t : tags)
        if (t == tag) return true;
    return false;
}

void appendEscaped(std::string& out, std::string_view s, bool inAttribute) {
    for (char c : s) {
        // Quotes matter only inside the double quotes of an attribute: the text "a" < b keeps its
        // quotes and becomes "a" &lt; b.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && inAttribute)
            out += "&quot;";
        else
            out += c;
    }
}

void appendNode(std::string& out, const Node& node) {
    if (node.isText()) {
        appendEscaped(out, node.text, false);
        return;
    }
    out += '<';
    out += node.tag;
    for (const auto& [name, value] : node.attrs) {
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value, true);
        out += '"';
    }
    out += '>';
    if (isVoid(node.tag)) return;
    // Asked before contents(), which would run a deferred builder; a lazy element is written empty
    // and its contents stay unbuilt.
    if (!node.withholdsContents())
        for (const auto& child : node.contents()) appendNode(out, *child);
    out += "</";
    out += node.tag;
    out += '>';
}

}  // namespace

std::string toHtml(const Node& node) {
    std::string out;
    appendNode(out, node);
    return out;
}

}  // namespace qelvo::ui
