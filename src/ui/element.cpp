/*
 * Builds the nodes of an element tree and checks tag and attribute names on the way. Each builder
 * call changes the one node its Element holds and returns the Element for chaining. Copies of an
 * Element and the pointer from build() share that node, so a change made after build() still shows
 * in the tree. Attributes are written through one sorted insert, which the methods for the
 * runtime's own attributes call directly. Deferred contents are built by the first call of
 * contents().
 */
#include "ui/element.h"

#include "lib/text/ascii_case.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qelvo::ui {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAlpha(char c) { return isLower(c) || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void checkTag(std::string_view tag) {
    // An empty tag is refused because it is the mark of a text node. Capitals are allowed after
    // the first letter, so SVG names such as linearGradient pass.
    bool ok = !tag.empty() && isLower(tag[0]) && std::all_of(tag.begin(), tag.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '-';
    });
    if (!ok || tag == "script") throw std::invalid_argument("element tag not allowed: " + std::string(tag));
}

// Names the runtime itself writes; views reach them only through the builder.
bool isReserved(std::string_view name) {
    return name == "data-on" || name == "data-pk" || name == "data-widget" || name == "data-lazy";
}

void checkAttrName(std::string_view name) {
    bool ok = !name.empty() && (isAlpha(name[0]) || name[0] == '_') &&
              std::all_of(name.begin(), name.end(), [](char c) {
                  return isAlpha(c) || isDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
              });
    // HTML ignores the case of attribute names, so "onClick" is refused like "onclick". Event
    // types given to on() pass through here too: "click" is accepted, "onclick" is not.
    std::string low = text::asciiLower(name);
    if (!ok || low.starts_with("on") || low == "srcdoc")
        throw std::invalid_argument("attribute not allowed: " + std::string(name));
}

// A link or source whose scheme runs code is replaced by a harmless one.
std::string safeUrlValue(std::string_view name, std::string value) {
    static constexpr std::string_view urlAttrs[] = {"href",       "src",        "action",
                                                    "formaction", "xlink:href", "poster"};
    if (std::find(std::begin(urlAttrs), std::end(urlAttrs), text::asciiLower(name)) == std::end(urlAttrs))
        return value;
    // Browsers drop tabs and line breaks inside a URL, so a value such as "java", a line break and
    // "script:x" is compared as "javascript:x". Only this copy is compacted; an accepted value is
    // returned as it was given.
    std::string compact;
    for (char c : value)
        if (static_cast<unsigned char>(c) > 0x20) compact += c;
    compact = text::asciiLower(compact);
    for (std::string_view scheme : {"javascript:", "vbscript:", "data:text/html"})
        if (compact.starts_with(scheme)) return "about:blank";
    return value;
}

void setAttr(Node& node, std::string_view name, std::string value) {
    // Finds the name or the place where it belongs, so the list stays sorted and a name set twice
    // keeps only its last value.
    auto it = std::lower_bound(node.attrs.begin(), node.attrs.end(), name,
                               [](const auto& a, std::string_view n) { return a.first < n; });
    if (it != node.attrs.end() && it->first == name)
        it->second = std::move(value);
    else
        node.attrs.emplace(it, std::string(name), std::move(value));
}

void removeAttr(Node& node, std::string_view name) {
    std::erase_if(node.attrs, [&](const auto& a) { return a.first == name; });
}

}  // namespace

const Handler* Node::handler(std::string_view type) const {
    // The result points into the handler list, so it may dangle once another handler is added.
    for (const auto& [t, h] : handlers)
        if (t == type) return &h;
    return nullptr;
}

const std::string* Node::attr(std::string_view name) const {
    for (const auto& [n, v] : attrs)
        if (n == name) return &v;
    return nullptr;
}

Element::Element(std::string_view tag) : node_(std::make_shared<Node>()) {
    checkTag(tag);
    node_->tag = std::string(tag);
}

Element& Element::key(std::string key) {
    node_->key = std::move(key);
    return *this;
}

Element& Element::attr(std::string_view name, std::string value) {
    checkAttrName(name);
    if (isReserved(name)) throw std::invalid_argument("attribute reserved: " + std::string(name));
    setAttr(*node_, name, safeUrlValue(name, std::move(value)));
    return *this;
}

Element& Element::flag(std::string_view name, bool present) {
    checkAttrName(name);
    if (present)
        setAttr(*node_, name, "");
    else
        removeAttr(*node_, name);
    return *this;
}

Element& Element::cls(std::string_view name) {
    if (name.empty()) return *this;
    const std::string* current = node_->attr("class");
    // The joined text is a new string, finished before setAttr changes the list that `current`
    // points into. "btn" followed by "primary" gives "btn primary".
    setAttr(*node_, "class",
            current && !current->empty() ? *current + " " + std::string(name) : std::string(name));
    return *this;
}

Element& Element::text(std::string text) { return child(ui::text(std::move(text))); }

Element& Element::child(NodePtr node) {
    // Refused here because the HTML writer dereferences children without a check.
    if (!node) throw std::invalid_argument("null child");
    node_->children.push_back(std::move(node));
    return *this;
}

Element& Element::children(std::vector<NodePtr> nodes) {
    node_->children.reserve(node_->children.size() + nodes.size());
    for (auto& n : nodes) child(std::move(n));
    return *this;
}

Element& Element::value(std::string value) {
    node_->value = std::move(value);
    return *this;
}

Element& Element::on(std::string type, Handler handler) {
    checkAttrName(type);
    // A type is listed in data-on once: "click" and then "input" gives "click input". A second
    // handler for the same type replaces the first and leaves the attribute as it is.
    if (!node_->handler(type)) {
        const std::string* current = node_->attr("data-on");
        // Must come before the next statement, which moves `type` away.
        setAttr(*node_, "data-on", current ? *current + " " + type : type);
        node_->handlers.emplace_back(std::move(type), std::move(handler));
    } else {
        for (auto& [t, h] : node_->handlers)
            if (t == type) h = std::move(handler);
    }
    return *this;
}

Element& Element::onPageKeyDown(Handler h) {
    // The handler itself is an ordinary keydown handler, so a later onKeyDown on this element
    // replaces it while the mark stays.
    setAttr(*node_, "data-page-keys", "");
    return on("keydown", std::move(h));
}

Element& Element::preventKeys(const std::vector<std::string>& keys) {
    // The keys are stored as a JSON array, and a second call replaces the whole list.
    setAttr(*node_, "data-pk",
            nlohmann::json(keys).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return *this;
}

Element& Element::widget(std::string_view name, const nlohmann::json& data) {
    checkAttrName(name);
    setAttr(*node_, "data-widget", std::string(name));
    // Serialised at once, so later changes to `data` do not reach the node.
    node_->widgetData = data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return *this;
}

Element& Element::ref(std::string name) {
    node_->ref = std::move(name);
    return *this;
}

Element& Element::lazy() {
    setAttr(*node_, "data-lazy", "");
    return *this;
}

Element& Element::lazy(std::function<std::vector<NodePtr>()> contents) {
    // Children added directly are kept, and the deferred ones are appended after them when they
    // are built.
    node_->deferred = std::move(contents);
    return lazy();
}

const std::vector<NodePtr>& Node::contents() const {
    if (deferred) {
        // Taken out before it runs, so a nested call of contents() on this node cannot start it
        // again and later calls return the stored children.
        auto build = std::exchange(deferred, nullptr);
        for (auto& node : build()) {
            if (!node) throw std::invalid_argument("null child");
            children.push_back(std::move(node));
        }
    }
    return children;
}

NodePtr text(std::string text) {
    auto node = std::make_shared<Node>();
    node->text = std::move(text);
    return node;
}

}  // namespace qelvo::ui
