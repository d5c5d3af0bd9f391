#include "font_stacks.h"

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>
#include <vector>

namespace qelvo::desktop {

namespace {

constexpr std::array stackTokens{std::string_view("--sans"), std::string_view("--mono")};

constexpr std::array genericFamilies{
    std::string_view("serif"),      std::string_view("sans-serif"),    std::string_view("monospace"),
    std::string_view("cursive"),    std::string_view("fantasy"),       std::string_view("system-ui"),
    std::string_view("ui-serif"),   std::string_view("ui-sans-serif"), std::string_view("ui-monospace"),
    std::string_view("ui-rounded"), std::string_view("math"),          std::string_view("emoji"),
    std::string_view("fangsong")};

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The entries of a font-family list as written, quotes included.
std::vector<std::string_view> splitFamilies(std::string_view list) {
    std::vector<std::string_view> out;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        char c = i < list.size() ? list[i] : ',';
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            if (auto entry = text::trimBothEnds(list.substr(start, i - start)); !entry.empty())
                out.push_back(entry);
            start = i + 1;
        }
    }
    return out;
}

// The same test the engine makes for a family at one weight.
bool takenAtWeight(const std::string& family, int weight) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcChar8* configured = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &configured) != FcResultMatch) return true;
    // A family the configuration binds strongly to the one asked for may
    // be taken in its place; such families are kept without asking further.
    FcValue value;
    FcValueBinding binding;
    for (int i = 1; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i)
        if (binding != FcValueBindingWeak) return true;
    FcResult result;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* matched = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch) return false;
    return text::asciiLower(reinterpret_cast<const char*>(configured)) ==
           text::asciiLower(reinterpret_cast<const char*>(matched));
}

// Whether the engine takes `family` (unquoted) from fontconfig here: the
// match for it is that family, or one the configuration binds to it.
bool installed(const std::string& family) {
    return takenAtWeight(family, FC_WEIGHT_REGULAR) || takenAtWeight(family, FC_WEIGHT_BOLD);
}

// Whether an entry of a font-family list, as written, stays in the stack.
bool kept(std::string_view entry) {
    if (entry.front() == '"' || entry.front() == '\'')
        return installed(std::string(entry.substr(1, entry.size() - 2)));
    if (entry.front() == '-') return true;  // engine keywords such as -apple-system
    for (auto generic : genericFamilies)
        if (text::equalsLowerAscii(entry, generic)) return true;
    return installed(std::string(entry));
}

}  // namespace

std::string installedFontStacks(std::string_view themeCss) {
    std::string css = ":root {\n";
    for (auto token : stackTokens) {
        std::string declaration = std::string(token) + ":";
        auto at = themeCss.find(declaration);
        if (at == std::string_view::npos) continue;
        auto valueStart = at + declaration.size();
        auto end = themeCss.find(';', valueStart);
        if (end == std::string_view::npos) continue;
        std::string stack;
        for (auto entry : splitFamilies(themeCss.substr(valueStart, end - valueStart))) {
            if (!kept(entry)) continue;
            if (!stack.empty()) stack += ", ";
            stack += entry;
        }
        css += "  " + declaration + " " + stack + ";\n";
    }
    return css + "}\n";
}

}  // namespace qelvo::desktop
