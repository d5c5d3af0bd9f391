#pragma once
// Element trees: what a view's render() returns. Trees are immutable once
// built and shared by pointer, so an unchanged subtree is recognised by
// pointer equality. Text and attribute values travel as data and are set
// with DOM text/attribute operations in the page, so no value can inject
// markup; tag and attribute names are checked here, and handlers can only
// be C++ closures, never attribute text.

#include "ui/event.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::ui {

struct Node;
using NodePtr = std::shared_ptr<const Node>;
using Handler = std::function<void(const Event&)>;

struct Node {
    std::string tag;                                         // empty for a text node
    std::string text;                                        // text nodes only
    std::string key;                                         // identity among siblings; empty = by position
    std::vector<std::pair<std::string, std::string>> attrs;  // sorted by name
    // A lazy element may give its contents as a function instead: it runs the
    // first time they are needed (the page asks for them, a diff or a call
    // reaches inside), so rows nobody scrolled to are never built. Building
    // fills `children` once; the node still reads as the same immutable tree.
    mutable std::vector<NodePtr> children;
    mutable std::function<std::vector<NodePtr>()> deferred;
    std::vector<std::pair<std::string, Handler>> handlers;  // event type -> closure
    std::optional<std::string> value;                       // controlled value of a field
    std::string ref;                                        // name C++ uses to call this element
    std::optional<std::string> widgetData;                  // JSON handed to the page-side widget

    bool isText() const { return tag.empty(); }
    const Handler* handler(std::string_view type) const;
    const std::string* attr(std::string_view name) const;
    // The children, built first when they were deferred.
    const std::vector<NodePtr>& contents() const;
    // A lazy element with contents: the page gets them only when it asks.
    bool withholdsContents() const { return (!children.empty() || deferred) && attr("data-lazy"); }
};

class Element {
public:
    explicit Element(std::string_view tag);

    Element& key(std::string key);
    Element& attr(std::string_view name, std::string value);
    // A boolean attribute such as "disabled": present or absent.
    Element& flag(std::string_view name, bool present);
    Element& cls(std::string_view name);
    Element& cls(std::string_view name, bool when) { return when ? cls(name) : *this; }
    Element& style(std::string value) { return attr("style", std::move(value)); }
    Element& title(std::string value) { return attr("title", std::move(value)); }

    Element& text(std::string text);
    Element& child(NodePtr node);
    Element& child(const Element& element) { return child(element.build()); }
    Element& children(std::vector<NodePtr> nodes);

    // Controlled fields: the page shows this value unless newer typing is pending.
    Element& value(std::string value);
    Element& checked(bool on) { return value(on ? "1" : "0"); }

    // The nearest element with a handler for the event's type gets it; input
    // and change go only to a handler on the field itself, which carries the
    // value. Key presses outside any handler go to the root element.
    Element& on(std::string type, Handler handler);
    Element& onClick(Handler h) { return on("click", std::move(h)); }
    Element& onInput(Handler h) { return on("input", std::move(h)); }
    Element& onChange(Handler h) { return on("change", std::move(h)); }
    Element& onKeyDown(Handler h) { return on("keydown", std::move(h)); }
    // Key presses inside this element, and those on the page itself (focus
    // on the body or in a part of the page without its own key handler):
    // shortcuts of a view that are heard on the whole window. The innermost
    // such element shown hears them.
    Element& onPageKeyDown(Handler h);
    Element& onPointerDown(Handler h) { return on("pointerdown", std::move(h)); }
    Element& onPointerMove(Handler h) { return on("pointermove", std::move(h)); }
    Element& onPointerUp(Handler h) { return on("pointerup", std::move(h)); }
    Element& onDragEnter(Handler h) { return on("dragenter", std::move(h)); }
    Element& onDragLeave(Handler h) { return on("dragleave", std::move(h)); }
    Element& onDrop(Handler h) { return on("drop", std::move(h)); }
    // Keys whose default action the page suppresses at once, before C++ sees
    // the event, written as "ArrowDown", " ", "Ctrl+ArrowLeft".
    Element& preventKeys(const std::vector<std::string>& keys);
    // Page-side behaviour: the named widget owns this element's inside.
    Element& widget(std::string_view name, const nlohmann::json& data);
    Element& ref(std::string name);
    // The element's contents reach the page only when it comes near the
    // screen (or C++ calls an element inside); until then the page shows it
    // empty, so give it a fixed size. For long lists split into blocks, so
    // that the first paint sends and lays out only what is seen.
    Element& lazy();
    // The same, with contents built only when first needed (see Node::deferred).
    Element& lazy(std::function<std::vector<NodePtr>()> contents);

    NodePtr build() const { return node_; }
    operator NodePtr() const { return node_; }

private:
    std::shared_ptr<Node> node_;
};

inline Element el(std::string_view tag) { return Element(tag); }
NodePtr text(std::string text);

}  // namespace qelvo::ui
