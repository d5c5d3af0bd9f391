#pragma once
// A user event forwarded by the page, as a handler sees it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelvo::ui {

using ElementId = std::uint64_t;

struct Event {
    std::string type;       // "click", "input", "keydown", "pointermove", or a widget's own name
    ElementId target = 0;   // the element whose handler runs
    std::string value;      // inputs: the field's text ("1"/"0" for check boxes)
    std::uint64_t seq = 0;  // inputs: the page's sequence number for this element
    std::string key;        // keyboard: KeyboardEvent.key
    bool ctrl = false, shift = false, alt = false, meta = false;
    // Pointer: position inside the target's box, and the box's on-screen size.
    double x = 0, y = 0, width = 0, height = 0;
    int button = 0;
    bool inControl = false;  // the event began inside a field, button, select or label
    std::string targetTag;   // tag of the element the event began on
    nlohmann::json detail;   // widget events: what the widget reports
};

// Reads one event message from the page. Unreadable messages give nothing.
std::optional<Event> parseEvent(const nlohmann::json& message);

}  // namespace qelvo::ui
