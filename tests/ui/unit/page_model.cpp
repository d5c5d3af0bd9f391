/*
 * Keeps an in-memory page and replays patch batches on it, so that a test can compare what the
 * page would show with the tree that was rendered. nodes_ owns the nodes by id, while parent and
 * children are plain pointers between them; place() and detach() change both ends of a link
 * together, and forget() ends a node's life. apply() drives all of this from a batch. dump() and
 * describe() write the same notation and must be changed together.
 */
#include "page_model.h"

#include <algorithm>
#include <stdexcept>

namespace qelvo::ui::testing {

PageModel::PageModel() {
    auto container = std::make_unique<DomNode>();
    container->id = rootContainerId;
    container->tag = "container";
    nodes_[rootContainerId] = std::move(container);
}

PageModel::DomNode* PageModel::get(ElementId id) const {
    auto it = nodes_.find(id);
    if (it == nodes_.end()) throw std::runtime_error("no element " + std::to_string(id));
    return it->second.get();
}

// Builds a node and its descendants from wire JSON: a string is a text, an array holds tag, flat
// name and value pairs, children, then optional value and widget data. Ids run parent first, then
// children in order: with nextId 5, a ul holding an li with a text gets 5, 6 and 7. The sender
// must number its tree the same way, or later operations name the wrong nodes.
PageModel::DomNode* PageModel::create(const nlohmann::json& json, ElementId& nextId) {
    auto owned = std::make_unique<DomNode>();
    DomNode* node = owned.get();
    node->id = nextId++;
    if (nodes_.count(node->id)) throw std::runtime_error("id reused: " + std::to_string(node->id));
    nodes_[node->id] = std::move(owned);
    if (json.is_string()) {
        node->isText = true;
        node->text = json.get<std::string>();
        return node;
    }
    node->tag = json.at(0).get<std::string>();
    const auto& attrs = json.at(1);
    for (std::size_t i = 0; i + 1 < attrs.size(); i += 2) node->attrs[attrs[i]] = attrs[i + 1];
    // Null marks withheld contents; an empty array is an element without children.
    node->placeholder = json.at(2).is_null();
    if (!node->placeholder)
        for (const auto& c : json.at(2)) {
            DomNode* child = create(c, nextId);
            child->parent = node;
            node->children.push_back(child);
        }
    // The slot counts as a value only when it holds a string, so an element can carry widget data
    // without having a value.
    if (json.size() > 3 && json[3].is_string()) {
        node->hasValue = true;
        node->value = json[3].get<std::string>();
    }
    if (json.size() > 4) node->widgetData = json[4].dump();
    return node;
}

void PageModel::detach(DomNode* node) {
    if (!node->parent) return;
    auto& siblings = node->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    node->parent = nullptr;
}

// A before of 0 appends. The node is unlinked first, so its old place does not count and no
// iterator goes stale: moving a before d in a b c d gives b c a d.
void PageModel::place(DomNode* node, DomNode* parent, ElementId before) {
    detach(node);
    auto& siblings = parent->children;
    auto at = siblings.end();
    if (before) {
        at = std::find(siblings.begin(), siblings.end(), get(before));
        if (at == siblings.end()) throw std::runtime_error("reference is not a child of the parent");
    }
    siblings.insert(at, node);
    node->parent = parent;
}

// Callers detach the node first, or its parent would keep a pointer to a destroyed node.
void PageModel::forget(DomNode* node) {
    for (DomNode* c : node->children) forget(c);
    nodes_.erase(node->id);
}

void PageModel::apply(const std::string& batchJson) {
    auto batch = nlohmann::json::parse(batchJson);
    if (batch.value("reset", false)) {
        DomNode* container = get(rootContainerId);
        // Iterates over a copy, since detach() erases from the container's own list.
        for (DomNode* c : std::vector<DomNode*>(container->children)) {
            detach(c);
            forget(c);
        }
    }
    for (const auto& op : batch.at("ops")) {
        std::string kind = op.at(0);
        if (kind == "i") {
            ElementId nextId = op.at(3);
            DomNode* parent = get(op.at(1));
            if (parent->placeholder) throw std::runtime_error("insert into a placeholder");
            DomNode* node = create(op.at(4), nextId);
            place(node, parent, op.at(2));
        } else if (kind == "m") {
            DomNode* node = get(op.at(1));
            if (node->parent != get(op.at(2))) throw std::runtime_error("move across parents");
            place(node, get(op.at(2)), op.at(3));
        } else if (kind == "r") {
            DomNode* node = get(op.at(1));
            detach(node);
            forget(node);
        } else if (kind == "a") {
            get(op.at(1))->attrs[op.at(2)] = op.at(3);
        } else if (kind == "d") {
            DomNode* node = get(op.at(1));
            node->attrs.erase(op.at(2).get<std::string>());
            // Without its widget the element drops the widget's data too.
            if (op.at(2) == "data-widget") node->widgetData.clear();
        } else if (kind == "t") {
            DomNode* node = get(op.at(1));
            if (!node->isText) throw std::runtime_error("text set on an element");
            node->text = op.at(2);
        } else if (kind == "e") {
            DomNode* node = get(op.at(1));
            if (!node->placeholder) throw std::runtime_error("contents revealed twice");
            node->placeholder = false;
        } else if (kind == "w") {
            get(op.at(1))->widgetData = op.at(2).dump();
        } else {
            throw std::runtime_error("unknown op " + kind);
        }
    }
    // Values come last because they may name elements this batch inserted. The third entry, the
    // sequence, is not read.
    for (const auto& v : batch.at("values")) {
        DomNode* node = get(v.at(0));
        node->hasValue = true;
        node->value = v.at(1);
    }
}

std::vector<ElementId> PageModel::placeholders() const {
    std::vector<ElementId> ids;
    for (const auto& [id, node] : nodes_)
        if (node->placeholder) ids.push_back(id);
    return ids;
}

std::string PageModel::valueOf(ElementId id) const { return get(id)->value; }

std::string PageModel::dump() const {
    std::string out;
    for (const DomNode* c : get(rootContainerId)->children) out += dump(*c);
    return out;
}

// A placeholder prints like an empty element, while describe() prints its contents, so the two can
// agree only once such contents are revealed.
std::string PageModel::dump(const DomNode& node) const {
    if (node.isText) return "'" + node.text + "'";
    std::string out = node.tag + "[";
    for (const auto& [n, v] : node.attrs) out += n + "=" + v + ";";
    out += "]";
    if (node.hasValue) out += "{" + node.value + "}";
    if (!node.widgetData.empty()) out += "<" + node.widgetData + ">";
    out += "(";
    for (const DomNode* c : node.children) out += dump(*c);
    return out + ")";
}

std::string describe(const Node& node) {
    if (node.isText()) return "'" + node.text + "'";
    std::string out = node.tag + "[";
    for (const auto& [n, v] : node.attrs) out += n + "=" + v + ";";
    out += "]";
    if (node.value) out += "{" + *node.value + "}";
    // Parsing and dumping again gives the same spacing and key order as the page's copy, which
    // went through dump() too.
    if (node.widgetData) out += "<" + nlohmann::json::parse(*node.widgetData).dump() + ">";
    out += "(";
    for (const auto& c : node.contents()) out += describe(*c);
    return out + ")";
}

}  // namespace qelvo::ui::testing
