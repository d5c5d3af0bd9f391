#pragma once
// Reading element trees in tests: finding nodes and their texts (lazy
// contents included, as the page holds them once it asked for every block).

#include "ui/element.h"

#include <functional>
#include <string>
#include <vector>

namespace qelvo::kittest {

using ui::Node;
using ui::NodePtr;

inline bool hasClass(const Node& n, std::string_view cls) {
    const std::string* c = n.attr("class");
    if (!c) return false;
    std::string padded = " " + *c + " ";
    return padded.find(" " + std::string(cls) + " ") != std::string::npos;
}

inline void collect(const NodePtr& n, const std::function<bool(const Node&)>& pred,
                    std::vector<NodePtr>& out) {
    if (pred(*n)) out.push_back(n);
    for (const auto& c : n->contents()) collect(c, pred, out);
}

inline std::vector<NodePtr> findAll(const NodePtr& root, const std::function<bool(const Node&)>& pred) {
    std::vector<NodePtr> out;
    collect(root, pred, out);
    return out;
}

inline std::vector<NodePtr> byClass(const NodePtr& root, std::string_view cls) {
    return findAll(root, [&](const Node& n) { return hasClass(n, cls); });
}

inline std::string textOf(const NodePtr& n) {
    if (n->isText()) return n->text;
    std::string out;
    for (const auto& c : n->contents()) out += textOf(c);
    return out;
}

}  // namespace qelvo::kittest
