/*
 * Turns a JSON message into an Event. Only a text `type` and an unsigned whole `id` are required.
 * `detail` is copied whatever its type; another field that is missing or of the wrong type keeps
 * its default, so a handler cannot tell it from one sent with that value.
 */
#include "ui/event.h"

namespace qelvo::ui {

namespace {

template <class T>
void read(const nlohmann::json& m, const char* name, T& out) {
    auto it = m.find(name);
    if (it == m.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->template get<bool>();
    } else {
        // Takes fractions too: 1.7 read into an int field gives 1.
        if (it->is_number()) out = it->template get<T>();
    }
}

}  // namespace

std::optional<Event> parseEvent(const nlohmann::json& m) {
    if (!m.is_object()) return std::nullopt;
    auto type = m.find("type");
    auto id = m.find("id");
    // An id of -1 or 1.0 is refused, as neither is stored as an unsigned integer.
    if (type == m.end() || !type->is_string() || id == m.end() || !id->is_number_unsigned())
        return std::nullopt;
    Event e;
    e.type = type->get<std::string>();
    e.target = id->get<ElementId>();
    read(m, "value", e.value);
    read(m, "seq", e.seq);
    read(m, "key", e.key);
    read(m, "ctrl", e.ctrl);
    read(m, "shift", e.shift);
    read(m, "alt", e.alt);
    read(m, "meta", e.meta);
    read(m, "x", e.x);
    read(m, "y", e.y);
    read(m, "width", e.width);
    read(m, "height", e.height);
    read(m, "button", e.button);
    read(m, "inControl", e.inControl);
    read(m, "targetTag", e.targetTag);
    if (auto d = m.find("detail"); d != m.end()) e.detail = *d;
    return e;
}

}  // namespace qelvo::ui
