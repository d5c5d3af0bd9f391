/*
 * Turns a stored preview style into the CSS text that draws a line over the video. overlayStyle
 * settles the look first: numbers are checked and clamped, and colours are rebuilt from their hex
 * digits. boxCss and placementCss then only join those settled parts, one for the text box and one
 * for the strip around it. applyPreset and changedPreview work on the style itself, before any CSS
 * is made from it.
 */
#include "preview_style.h"

#include "lib/text/hex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qelvo::views::editor {

namespace {

// Only a "#rgb" or "#rrggbb" colour reaches the page's style text: a stored
// document is outside input and could otherwise carry more CSS.
std::optional<std::string> sixDigits(const std::string& hex) {
    std::string digits = hex.rfind('#', 0) == 0 ? hex.substr(1) : hex;
    // The short form doubles each digit: "#fe1" becomes "ffee11". The "#" is optional, and any
    // other length is refused below.
    if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6 || !text::isHexDigits(digits)) return std::nullopt;
    return digits;
}

std::string textColour(const std::string& hex) {
    auto digits = sixDigits(hex);
    return "#" + (digits ? *digits : std::string("ffffff"));
}

}  // namespace

std::string cssNumber(double v) {
    char out[32];
    // %g writes up to six significant digits and drops trailing zeros, so 34.0 becomes "34". Its
    // longest result fits well within the buffer.
    std::snprintf(out, sizeof out, "%g", v);
    return out;
}

const std::vector<PreviewPreset>& previewPresets() {
    // The two flags that end each row are outline, then bold. Rows with opacity 0 draw no plate,
    // yet their background colour is still stored and shows once the opacity is raised.
    static const std::vector<PreviewPreset> presets = {
        {"经典白字", "#ffffff", "#0a0a0a", 0.5, true, false},
        {"影院描边", "#ffffff", "#000000", 0, true, true},
        {"透明描边", "#ffffff", "#000000", 0, true, false},
        {"黄字黑底", "#ffe100", "#0a0a0a", 0.55, false, true},
        {"红底白字", "#ffffff", "#b1060f", 0.92, false, true},
    };
    return presets;
}

void applyPreset(state::PreviewStyle& style, const PreviewPreset& preset) {
    style.color = preset.color;
    style.bg = preset.bg;
    style.bgAlpha = preset.bgAlpha;
    style.outline = preset.outline;
    style.bold = preset.bold;
}

state::PreviewStyle changedPreview(const std::optional<state::PreviewStyle>& current,
                                   const std::function<void(state::PreviewStyle&)>& change) {
    // The change runs on a copy and before this returns, so `current` stays untouched and the
    // callback may borrow locals of its caller.
    state::PreviewStyle next = current.value_or(state::PreviewStyle{});
    change(next);
    return next;
}

std::string plateColour(const std::string& hex, double alpha) {
    const std::string digits = sixDigits(hex).value_or("0a0a0a");
    // sixDigits has left exactly six hex digits, so stol cannot throw and the value fits any long.
    // "#ffe100" with 0.55 gives "rgba(255, 225, 0, 0.55)".
    const long rgb = std::stol(digits, nullptr, 16);
    return "rgba(" + std::to_string((rgb >> 16) & 0xff) + ", " + std::to_string((rgb >> 8) & 0xff) + ", " +
           std::to_string(rgb & 0xff) + ", " + cssNumber(alpha) + ")";
}

OverlayStyle overlayStyle(const state::PreviewStyle& s, const std::string& fontStack) {
    OverlayStyle o;
    o.fontFamily = fontStack;
    // The finite test has to come before the clamp, because NaN compares false with both limits
    // and would pass through. 90 gives 72, and NaN gives 34.
    o.fontSize = std::isfinite(s.fontSize) ? std::clamp(std::round(s.fontSize), 16.0, 72.0) : 34;
    o.fontWeight = s.bold ? 800 : 600;
    o.fontStyle = s.italic ? "italic" : "normal";
    o.textDecoration = s.underline && s.strike ? "underline line-through"
                       : s.underline           ? "underline"
                       : s.strike              ? "line-through"
                                               : "none";
    o.color = textColour(s.color);
    const double alpha = std::isfinite(s.bgAlpha) ? std::clamp(s.bgAlpha, 0.0, 1.0) : 0.5;
    // Background, border, radius and padding all follow this one flag, so they change together
    // when the opacity reaches 0.
    const bool plate = alpha > 0;
    o.background = plate ? plateColour(s.bg, alpha) : "transparent";
    o.border = plate ? "1px solid rgba(255,255,255,.28)" : "none";
    o.borderRadius = plate ? 12 : 4;
    o.padding = plate ? "8px 18px" : "2px 6px";
    o.textStroke = s.outline ? "1.5px rgba(0,0,0,.85)" : "0";
    // Any stored position other than "top" places the line at the bottom.
    o.top = s.pos == "top";
    return o;
}

// The parts are joined as they are, with no escaping, so fontFamily should be a stack from
// fontStack and the colours should come from overlayStyle.
std::string OverlayStyle::boxCss() const {
    return "font-family: " + fontFamily + "; font-size: " + cssNumber(fontSize) +
           "px; font-weight: " + std::to_string(fontWeight) + "; font-style: " + fontStyle +
           "; text-decoration: " + textDecoration + "; text-decoration-color: " + color +
           "; text-decoration-skip-ink: none; text-underline-offset: 3px; color: " + color +
           "; background: " + background + "; border: " + border +
           "; border-radius: " + std::to_string(borderRadius) + "px; padding: " + padding +
           "; -webkit-text-stroke: " + textStroke +
           "; line-height: 1.4; text-align: center; white-space: pre-line; max-width: 92%;"
           " backdrop-filter: blur(10px) saturate(150%); -webkit-backdrop-filter: blur(10px) saturate(150%);";
}

// The strip covers the full width only to centre the box; pointer-events: none lets clicks through
// to what lies beneath.
std::string OverlayStyle::placementCss() const {
    return std::string(
               "position: absolute; left: 0; right: 0; padding: 0 16px; display: flex; "
               "justify-content: center; pointer-events: none; ") +
           (top ? "top: 14px;" : "bottom: 16px;");
}

}  // namespace qelvo::views::editor
