/*
 * Holds the fixed list of preview fonts and narrows it to those a page measurement reports.
 * fontProbes turns the list into the question, detectedFonts matches the answer against the same
 * list, and fontStack looks a stored key up in the result. The answer contributes only names to
 * compare, so labels and CSS stacks come from the list here.
 */
#include "preview_fonts.h"

#include <algorithm>

namespace qelvo::views::editor {

namespace {

// One name serves as stored value, probe and head of the stack. The quotes keep a name with spaces
// one family: Arial gives "Arial", Helvetica, sans-serif, with only the first quoted.
PreviewFont family(const char* value, const char* label, const char* generic) {
    const std::string name = value;
    return {name, label, "\"" + name + "\", " + generic, name};
}

}  // namespace

const std::vector<PreviewFont>& fontCatalogue() {
    static const std::vector<PreviewFont> catalogue = {
        {"system", "跟随界面（系统默认）", "inherit", std::nullopt},
        family("PingFang SC", "PingFang SC · 苹方", "sans-serif"),
        family("Microsoft YaHei", "微软雅黑", "sans-serif"),
        family("SimHei", "黑体 SimHei", "sans-serif"),
        family("SimSun", "宋体 SimSun", "serif"),
        family("KaiTi", "楷体 KaiTi", "serif"),
        family("Arial", "Arial", "Helvetica, sans-serif"),
        family("Georgia", "Georgia", "serif"),
        family("Times New Roman", "Times New Roman", "serif"),
        family("Verdana", "Verdana", "sans-serif"),
        family("Impact", "Impact", "sans-serif"),
        family("Courier New", "Courier New", "monospace"),
    };
    return catalogue;
}

nlohmann::json fontProbes() {
    auto probes = nlohmann::json::array();
    for (const auto& font : fontCatalogue())
        if (font.probe) probes.push_back({{"value", font.value}, {"probe", *font.probe}});
    return probes;
}

std::vector<PreviewFont> detectedFonts(const nlohmann::json& found) {
    // The type checks come first because get_ref throws on a value that is not a string.
    auto named = [&found](const std::string& value) {
        return found.is_array() && std::any_of(found.begin(), found.end(), [&](const nlohmann::json& v) {
                   return v.is_string() && v.get_ref<const std::string&>() == value;
               });
    };
    std::vector<PreviewFont> detected;
    for (const auto& font : fontCatalogue())
        if (!font.probe || named(font.value)) detected.push_back(font);
    return detected;
}

std::string fontStack(const std::vector<PreviewFont>& detected, const std::string& key) {
    auto at =
        std::find_if(detected.begin(), detected.end(), [&](const PreviewFont& f) { return f.value == key; });
    return at == detected.end() ? "inherit" : at->stack;
}

}  // namespace qelvo::views::editor
