#pragma once
// How the on-video line looks: the quick presets, a change laid over the
// stored style, and the overlay's look computed from a style.

#include "records/records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::editor {

// A preset sets only the colours, the plate's opacity, the outline and bold.
struct PreviewPreset {
    std::string name;
    std::string color;
    std::string bg;
    double bgAlpha;
    bool outline;
    bool bold;
};

const std::vector<PreviewPreset>& previewPresets();
void applyPreset(state::PreviewStyle& style, const PreviewPreset& preset);

// The stored style (the defaults when there is none) with `change` laid over it.
state::PreviewStyle changedPreview(const std::optional<state::PreviewStyle>& current,
                                   const std::function<void(state::PreviewStyle&)>& change);

// A number as CSS and the sliders write it: "34", "0.55".
std::string cssNumber(double v);

// "rgba(r, g, b, alpha)" of a "#rgb" or "#rrggbb" colour; unreadable colours give the default plate colour.
std::string plateColour(const std::string& hex, double alpha);

// The overlay's look as CSS values. `fontStack` is the detected stack of the style's font.
struct OverlayStyle {
    std::string fontFamily;
    double fontSize = 34;
    int fontWeight = 600;
    std::string fontStyle;       // "italic" or "normal"
    std::string textDecoration;  // "underline", "line-through", both, or "none"
    std::string color;
    std::string background;  // "transparent" without a plate
    std::string border;
    int borderRadius = 12;
    std::string padding;
    std::string textStroke;  // "0" without an outline
    bool top = false;

    // Inline style of the text box and of the full-width strip that places it.
    std::string boxCss() const;
    std::string placementCss() const;
};

OverlayStyle overlayStyle(const state::PreviewStyle& style, const std::string& fontStack);

}  // namespace qelvo::views::editor
