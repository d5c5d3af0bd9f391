// The preview style's rules: presets, a change laid over the stored style,
// the detected font list and the overlay's look.
#include "views/editor/preview_fonts.h"
#include "views/editor/preview_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace qelvo::views::editor {
namespace {

using state::PreviewStyle;

// The reference points into the list that previewPresets() hands out, so it is valid only while
// that list lives. An unknown name throws, so a misspelt preset fails the calling test by name
// instead of passing with some default.
const PreviewPreset& preset(const std::string& name) {
    for (const auto& p : previewPresets())
        if (p.name == name) return p;
    throw std::runtime_error("no preset " + name);
}

// The rows stand in the order the list must have, since the loop compares by index as well as by
// name. Adding, removing or moving a preset means changing this table too.
TEST(PreviewPresets, SetOnlyTheirFiveFieldsInTheirOrder) {
    struct Case {
        const char* name;
        const char* color;
        const char* bg;
        double bgAlpha;
        bool outline, bold;
    } cases[] = {
        {"经典白字", "#ffffff", "#0a0a0a", 0.5, true, false},
        {"影院描边", "#ffffff", "#000000", 0, true, true},
        {"透明描边", "#ffffff", "#000000", 0, true, false},
        {"黄字黑底", "#ffe100", "#0a0a0a", 0.55, false, true},
        {"红底白字", "#ffffff", "#b1060f", 0.92, false, true},
    };
    // ASSERT rather than EXPECT, because the loop indexes both lists with the same counter and
    // would read past the end of a shorter preset list.
    ASSERT_EQ(previewPresets().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(previewPresets()[i].name, c.name);
        // A fresh style for each preset, so that a field one preset forgets to set cannot be
        // filled in by the preset before it.
        PreviewStyle s;
        // These five fields get values that differ from the defaults (system, 34, no decoration,
        // bottom). A preset that reset the whole style would therefore be caught below.
        s.fontKey = "Arial";
        s.fontSize = 48;
        s.italic = s.underline = s.strike = true;
        s.pos = "top";
        applyPreset(s, preset(c.name));
        EXPECT_EQ(s.color, c.color) << c.name;
        EXPECT_EQ(s.bg, c.bg) << c.name;
        EXPECT_EQ(s.bgAlpha, c.bgAlpha) << c.name;
        EXPECT_EQ(s.outline, c.outline) << c.name;
        EXPECT_EQ(s.bold, c.bold) << c.name;
        EXPECT_EQ(s.fontKey, "Arial");
        EXPECT_EQ(s.fontSize, 48);
        EXPECT_TRUE(s.italic && s.underline && s.strike);
        EXPECT_EQ(s.pos, "top");
    }
}

// With nothing stored, the change is applied to a default style and the full record comes back.
// With a stored style, that style is the base and only what the callback touches differs.
TEST(ChangedPreview, TheFirstChangeWritesTheWholeRecordAndLaterOnesKeepTheRest) {
    const PreviewStyle first = changedPreview(std::nullopt, [](PreviewStyle& p) { p.bold = true; });
    EXPECT_EQ(first.fontKey, "system");
    EXPECT_EQ(first.fontSize, 34);
    EXPECT_TRUE(first.bold);
    // Only bold was changed, so the remaining checks spell out the defaults. Changing a default in
    // PreviewStyle has to be matched here and in the overlay test.
    EXPECT_FALSE(first.italic || first.underline || first.strike);
    EXPECT_EQ(first.color, "#ffffff");
    EXPECT_EQ(first.bg, "#0a0a0a");
    EXPECT_EQ(first.bgAlpha, 0.5);
    EXPECT_TRUE(first.outline);
    EXPECT_EQ(first.pos, "bottom");

    PreviewStyle stored = first;
    // 48 is not the default size. If the second call started from defaults again, the size would
    // come back as 34 and bold as false.
    stored.fontSize = 48;
    const PreviewStyle next = changedPreview(stored, [](PreviewStyle& p) { p.pos = "top"; });
    EXPECT_EQ(next.fontSize, 48);
    EXPECT_TRUE(next.bold);
    EXPECT_EQ(next.pos, "top");
}

// The result starts with "system" whatever was found, and the rest follows the catalogue, not the
// input: Courier New before Arial comes back as Arial, Courier New. Null counts as an empty list,
// while unknown names and entries that are not strings, such as 7, are skipped.
TEST(DetectedFonts, BeginWithTheInterfaceFontAndKeepCatalogueOrder) {
    struct Case {
        nlohmann::json found;
        std::vector<std::string> values;
    } cases[] = {
        {nlohmann::json::array(), {"system"}},
        {nullptr, {"system"}},
        {{"Courier New", "Arial"}, {"system", "Arial", "Courier New"}},
        {{"No Such Font", 7, "SimSun"}, {"system", "SimSun"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> values;
        for (const auto& f : detectedFonts(c.found)) values.push_back(f.value);
        EXPECT_EQ(values, c.values) << c.found.dump();
    }
    // One catalogue entry has no probe. That fits "system", which is offered even when the found
    // list is empty and so needs no detection.
    EXPECT_EQ(fontProbes().size(), fontCatalogue().size() - 1);
    EXPECT_EQ(fontProbes()[0], (nlohmann::json{{"value", "PingFang SC"}, {"probe", "PingFang SC"}}));

    // Only Arial is detected here, so the stack lookup is tried with a detected font, the
    // interface font and one that is absent.
    const auto detected = detectedFonts({"Arial"});
    EXPECT_EQ(fontStack(detected, "Arial"), "\"Arial\", Helvetica, sans-serif");
    EXPECT_EQ(fontStack(detected, "system"), "inherit");
    EXPECT_EQ(fontStack(detected, "Georgia"), "inherit");  // not found here: the interface's font
}

// Three digits are doubled: #fA0 reads as ff, aa, 00, giving 255, 170, 0. The leading # may be
// missing and case does not matter. A wrong length or a digit that is not hex gives the 10, 10, 10
// plate, so the unreadable text does not end up in the CSS value.
TEST(PlateColour, ReadsThreeAndSixDigitsAndRefusesTheRest) {
    struct Case {
        const char* hex;
        double alpha;
        const char* css;
    } cases[] = {
        {"#0a0a0a", 0.5, "rgba(10, 10, 10, 0.5)"}, {"#b1060f", 0.92, "rgba(177, 6, 15, 0.92)"},
        {"#fA0", 1, "rgba(255, 170, 0, 1)"},       {"ffe100", 0.55, "rgba(255, 225, 0, 0.55)"},
        {"#12345", 0.5, "rgba(10, 10, 10, 0.5)"},  {"red; x: y", 0.5, "rgba(10, 10, 10, 0.5)"},
        {"#gggggg", 0.5, "rgba(10, 10, 10, 0.5)"},
    };
    for (const auto& c : cases) EXPECT_EQ(plateColour(c.hex, c.alpha), c.css) << c.hex;
}

TEST(OverlayStyle, FollowsTheStyle) {
    // An untouched PreviewStyle fixes the base look that the cases below depart from: weight 600
    // instead of 800 for bold, and a plate built from bg and bgAlpha.
    const OverlayStyle defaults = overlayStyle(PreviewStyle{}, "inherit");
    EXPECT_EQ(defaults.fontFamily, "inherit");
    EXPECT_EQ(defaults.fontSize, 34);
    EXPECT_EQ(defaults.fontWeight, 600);
    EXPECT_EQ(defaults.fontStyle, "normal");
    EXPECT_EQ(defaults.textDecoration, "none");
    EXPECT_EQ(defaults.color, "#ffffff");
    EXPECT_EQ(defaults.background, "rgba(10, 10, 10, 0.5)");
    EXPECT_EQ(defaults.border, "1px solid rgba(255,255,255,.28)");
    EXPECT_EQ(defaults.borderRadius, 12);
    EXPECT_EQ(defaults.padding, "8px 18px");
    EXPECT_EQ(defaults.textStroke, "1.5px rgba(0,0,0,.85)");
    EXPECT_FALSE(defaults.top);
    EXPECT_NE(defaults.placementCss().find("bottom: 16px"), std::string::npos);

    // Each case starts from the default style, changes a few fields and checks only the values
    // that depend on them.
    struct Case {
        const char* what;
        std::function<void(PreviewStyle&)> change;
        std::function<void(const OverlayStyle&)> check;
    } cases[] = {
        {"cinema preset: no plate, no border, small padding",
         [](PreviewStyle& s) { applyPreset(s, preset("影院描边")); },
         [](const OverlayStyle& o) {
             // The preset sets bgAlpha to 0. That removes the border and shrinks radius and
             // padding as well, not just the plate's colour.
             EXPECT_EQ(o.background, "transparent");
             EXPECT_EQ(o.border, "none");
             EXPECT_EQ(o.borderRadius, 4);
             EXPECT_EQ(o.padding, "2px 6px");
             EXPECT_EQ(o.fontWeight, 800);
         }},
        {"underline and strike together in the text colour",
         [](PreviewStyle& s) { s.underline = s.strike = true, s.color = "#ffe100"; },
         [](const OverlayStyle& o) {
             EXPECT_EQ(o.textDecoration, "underline line-through");
             // The decoration colour is written out in the box CSS so that the lines follow the
             // text colour.
             EXPECT_NE(o.boxCss().find("text-decoration-color: #ffe100;"), std::string::npos);
         }},
        {"italic, no outline, top",
         [](PreviewStyle& s) { s.italic = true, s.outline = false, s.pos = "top"; },
         [](const OverlayStyle& o) {
             EXPECT_EQ(o.fontStyle, "italic");
             EXPECT_EQ(o.textStroke, "0");
             EXPECT_NE(o.placementCss().find("top: 14px"), std::string::npos);
         }},
        {"stored values out of range or unreadable",
         [](PreviewStyle& s) { s.fontSize = 500, s.bgAlpha = NAN, s.color = "red;x:y"; },
         [](const OverlayStyle& o) {
             // The size is capped at 72. NaN needs handling of its own, since each comparison with
             // it is false and a plain range check would let it through; the default 0.5 takes its
             // place.
             EXPECT_EQ(o.fontSize, 72);
             EXPECT_EQ(o.background, "rgba(10, 10, 10, 0.5)");
             EXPECT_EQ(o.color, "#ffffff");
         }},
    };
    for (const auto& c : cases) {
        // The check callbacks do not know which case they belong to, so the trace adds its name to
        // their failure messages.
        SCOPED_TRACE(c.what);
        PreviewStyle s;
        c.change(s);
        c.check(overlayStyle(s, "inherit"));
    }
}

}  // namespace
}  // namespace qelvo::views::editor
