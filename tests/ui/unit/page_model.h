#pragma once
// A model of the page's DOM that applies patch batches the way
// web/runtime.js does, so diff results can be checked without a browser.

#include "ui/patch.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qelvo::ui::testing {

class PageModel {
public:
    PageModel();
    // Applies one batch (its wire JSON). Throws on an operation the page could
    // not carry out (unknown id, wrong parent), which is a diff fault.
    void apply(const std::string& batchJson);
    // The page's content in the form describe() gives a tree.
    std::string dump() const;
    std::string valueOf(ElementId id) const;
    std::size_t nodeCount() const { return nodes_.size(); }
    // Ids of the lazy elements still waiting for their contents.
    std::vector<ElementId> placeholders() const;

private:
    struct DomNode {
        ElementId id = 0;
        bool isText = false;
        std::string tag, text, value, widgetData;
        bool hasValue = false;
        bool placeholder = false;  // lazy element whose contents were not sent yet
        std::map<std::string, std::string> attrs;
        std::vector<DomNode*> children;
        DomNode* parent = nullptr;
    };
    DomNode* get(ElementId id) const;
    DomNode* create(const nlohmann::json& json, ElementId& nextId);
    void place(DomNode* node, DomNode* parent, ElementId before);
    void detach(DomNode* node);
    void forget(DomNode* node);
    std::string dump(const DomNode& node) const;

    std::map<ElementId, std::unique_ptr<DomNode>> nodes_;
};

// Canonical text of a tree: what the page should show for it.
std::string describe(const Node& node);

}  // namespace qelvo::ui::testing
