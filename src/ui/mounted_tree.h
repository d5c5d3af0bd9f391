#pragma once
// What the page currently shows, as the runtime knows it: the last rendered
// tree with the id given to every node. update() diffs a new tree against it,
// keeping ids of nodes that survive, and records the patch operations.
//
// A lazy element's contents are withheld: the page gets the element empty and
// asks for its contents when it nears the screen. Until then nothing inside
// is mounted, so diffs and ids cover only what the page holds.

#include "ui/patch.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qelvo::ui {

struct MountedNode {
    NodePtr node;
    ElementId id = 0;
    bool withheld = false;  // lazy contents the page has not asked for: children empty
    std::vector<std::unique_ptr<MountedNode>> children;
};

class MountedTree {
public:
    // Makes the tree `next`, appending the needed operations to `ops`, and
    // the ids whose controlled value changed to `changedValues`.
    void update(const NodePtr& next, std::vector<PatchOp>& ops, std::vector<ElementId>& changedValues);
    // Forgets everything: the page starts empty. Ids are never reused.
    void clear();
    // Sends the withheld contents of lazy element `id`. False when `id` is
    // not a lazy element with withheld contents (gone, or already sent).
    bool reveal(ElementId id, std::vector<PatchOp>& ops);
    // The element named `name`, revealing the withheld contents that hold it;
    // 0 when the tree has no such element.
    ElementId revealRef(const std::string& name, std::vector<PatchOp>& ops);

    const MountedNode* find(ElementId id) const;
    ElementId findRef(const std::string& name) const;
    const MountedNode* root() const { return root_.get(); }
    std::size_t size() const { return byId_.size(); }

private:
    struct Context {
        std::vector<PatchOp>& ops;
        std::vector<ElementId>& changedValues;
    };
    std::unique_ptr<MountedNode> mount(const NodePtr& node);
    void unmount(const MountedNode& m);
    void reveal(MountedNode& m, std::vector<PatchOp>& ops);
    void diff(MountedNode& m, const NodePtr& next, Context& cx);
    void diffChildren(MountedNode& m, const std::vector<NodePtr>& next, Context& cx);
    void diffPositional(MountedNode& m, const std::vector<NodePtr>& next, Context& cx);
    void diffKeyed(MountedNode& m, const std::vector<NodePtr>& next, Context& cx);
    void insert(MountedNode& parent, std::unique_ptr<MountedNode>& slot, const NodePtr& node,
                ElementId before, Context& cx);

    std::unique_ptr<MountedNode> root_;
    std::unordered_map<ElementId, MountedNode*> byId_;
    std::unordered_map<std::string, ElementId> refs_;
    ElementId nextId_ = rootContainerId + 1;
};

}  // namespace qelvo::ui
