/*
 * Mirrors the page's node tree on the server side and turns each newly rendered tree into patch
 * operations. An update diffs in place while the root keeps its type and otherwise replaces the
 * whole root; children are then matched by position or by key. The owning tree under root_, the
 * raw pointers in byId_ and the names in refs_ must agree, which mounting and unmounting see to.
 * Operations are recorded in the order they have to be applied, because later ones name siblings
 * that earlier ones placed.
 */
#include "ui/mounted_tree.h"

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace qelvo::ui {

namespace {

// Decides whether a mounted node can be kept, with its id, and diffed in place. On a mismatch the
// callers remove it and insert a fresh subtree with new ids.
bool sameType(const Node& a, const Node& b) { return a.isText() == b.isText() && a.tag == b.tag; }

// Effective keys of a child list: the explicit key, or for unkeyed children
// their tag and position among unkeyed siblings of that tag.
std::vector<std::string_view> siblingKeys(const std::vector<const Node*>& nodes,
                                          std::deque<std::string>& storage) {
    std::vector<std::string_view> keys;
    keys.reserve(nodes.size());
    std::unordered_map<std::string_view, int> ordinals;
    for (const Node* n : nodes) {
        if (!n->key.empty()) {
            if (n->key[0] == '\x01') throw std::invalid_argument("element key may not start with \\x01");
            keys.emplace_back(n->key);
            continue;
        }
        std::string_view tag = n->isText() ? std::string_view("#text") : std::string_view(n->tag);
        int ordinal = ordinals[tag]++;
        // Unkeyed children get keys such as \x01li\x010 and \x01li\x011, so they cannot collide
        // with explicit keys, which may not start with \x01. The returned views point into
        // storage, which has to be a deque: appending to it leaves earlier strings where they are,
        // while a growing vector would move short strings and break the views.
        std::string& key = storage.emplace_back(1, '\x01');
        key.append(tag);
        key += '\x01';
        key += std::to_string(ordinal);
        keys.emplace_back(storage.back());
    }
    return keys;
}

// Positions (into `seq`) of one longest strictly increasing subsequence of
// the non-negative entries.
std::vector<bool> longestIncreasing(const std::vector<long>& seq) {
    // For {2, 0, 1}, the 0 replaces the 2 as the smallest tail of length one, then the 1 extends
    // it, so positions 1 and 2 are marked. Negative entries are skipped and never marked.
    std::vector<std::size_t> tails;  // index into seq of the smallest tail per length
    std::vector<long> previous(seq.size(), -1);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        if (seq[i] < 0) continue;
        auto it = std::lower_bound(tails.begin(), tails.end(), seq[i],
                                   [&](std::size_t t, long v) { return seq[t] < v; });
        // Links to the tail one length shorter, so the run can be walked back from its last
        // element once the scan is done.
        if (it != tails.begin()) previous[i] = static_cast<long>(*(it - 1));
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> in(seq.size(), false);
    for (long i = tails.empty() ? -1 : static_cast<long>(tails.back()); i >= 0; i = previous[i]) in[i] = true;
    return in;
}

// Searches contents(), not mounted children, so it also sees names inside lazy elements nested in
// other lazy elements.
bool holdsRef(const Node& node, const std::string& name) {
    if (node.ref == name) return true;
    return std::any_of(node.contents().begin(), node.contents().end(),
                       [&](const NodePtr& c) { return holdsRef(*c, name); });
}

void checkUniqueKeys(const std::vector<NodePtr>& children) {
    std::unordered_set<std::string_view> seen;
    for (const auto& c : children)
        if (!c->key.empty() && !seen.insert(c->key).second)
            throw std::invalid_argument("duplicate element key among siblings: " + c->key);
}

}  // namespace

const MountedNode* MountedTree::find(ElementId id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

ElementId MountedTree::findRef(const std::string& name) const {
    auto it = refs_.find(name);
    return it == refs_.end() ? 0 : it->second;
}

// nextId_ is left alone, so an id the page still holds from before finds nothing rather than some
// newer element.
void MountedTree::clear() {
    root_.reset();
    byId_.clear();
    refs_.clear();
}

bool MountedTree::reveal(ElementId id, std::vector<PatchOp>& ops) {
    auto it = byId_.find(id);
    if (it == byId_.end() || !it->second->withheld) return false;
    reveal(*it->second, ops);
    return true;
}

void MountedTree::reveal(MountedNode& m, std::vector<PatchOp>& ops) {
    m.withheld = false;
    ops.push_back({.kind = PatchOp::Kind::Reveal, .id = m.id});
    const auto& contents = m.node->contents();
    // mount() skipped this check when it withheld the contents, so it happens now.
    checkUniqueKeys(contents);
    m.children.reserve(contents.size());
    for (const auto& c : contents) {
        // Each insert leaves before at 0, meaning the end, so the children land in their own order
        // after the Reveal.
        m.children.push_back(mount(c));
        ops.push_back(
            {.kind = PatchOp::Kind::Insert, .id = m.children.back()->id, .parent = m.id, .node = c});
    }
}

ElementId MountedTree::revealRef(const std::string& name, std::vector<PatchOp>& ops) {
    // Each pass reveals one level of lazy elements around the named one.
    for (;;) {
        if (ElementId id = findRef(name)) return id;
        auto holder = std::find_if(byId_.begin(), byId_.end(), [&](const auto& entry) {
            return entry.second->withheld && holdsRef(*entry.second->node, name);
        });
        if (holder == byId_.end()) return 0;
        // Mounting adds to byId_, which may invalidate the iterator, so the next pass looks
        // everything up again.
        reveal(*holder->second, ops);
    }
}

void MountedTree::update(const NodePtr& next, std::vector<PatchOp>& ops,
                         std::vector<ElementId>& changedValues) {
    Context cx{ops, changedValues};
    if (root_ && sameType(*root_->node, *next)) {
        try {
            diff(*root_, next, cx);
        } catch (...) {
            // A tree the diff refused (a duplicate key) leaves parts of the
            // mounted tree moved: forget it all, so the page is sent whole
            // once a render succeeds again.
            clear();
            throw;
        }
        return;
    }
    // The root changed type or there was none: nothing is diffed, and the new tree goes out as one
    // insert under the page's container.
    if (root_) {
        ops.push_back({.kind = PatchOp::Kind::Remove, .id = root_->id});
        unmount(*root_);
    }
    root_ = mount(next);
    ops.push_back({.kind = PatchOp::Kind::Insert, .id = root_->id, .parent = rootContainerId, .node = next});
}

std::unique_ptr<MountedNode> MountedTree::mount(const NodePtr& node) {
    auto m = std::make_unique<MountedNode>();
    m->node = node;
    // The id is taken before the children are mounted, which gives pre-order numbering: an element
    // with two text children may get 10, 11 and 12. The insert operation carries only the first
    // id, so this order must match the one the page counts in. Withheld contents take no ids.
    m->id = nextId_++;
    byId_[m->id] = m.get();
    if (!node->ref.empty()) refs_[node->ref] = m->id;
    if (node->withholdsContents()) {
        m->withheld = true;
        return m;
    }
    checkUniqueKeys(node->children);
    m->children.reserve(node->children.size());
    for (const auto& c : node->children) m->children.push_back(mount(c));
    return m;
}

void MountedTree::unmount(const MountedNode& m) {
    byId_.erase(m.id);
    if (!m.node->ref.empty()) {
        // The name may already belong to another element, as when a replacement with the same ref
        // was mounted before the old node was unmounted. Only an entry that still points at this
        // node is erased.
        auto it = refs_.find(m.node->ref);
        if (it != refs_.end() && it->second == m.id) refs_.erase(it);
    }
    for (const auto& c : m.children) unmount(*c);
}

void MountedTree::insert(MountedNode& parent, std::unique_ptr<MountedNode>& slot, const NodePtr& node,
                         ElementId before, Context& cx) {
    slot = mount(node);
    cx.ops.push_back(
        {.kind = PatchOp::Kind::Insert, .id = slot->id, .parent = parent.id, .before = before, .node = node});
}

void MountedTree::diff(MountedNode& m, const NodePtr& next, Context& cx) {
    // The same pointer means the same subtree, as MemoCache returns for equal inputs. This relies
    // on nodes not being changed once rendered.
    if (m.node == next) return;
    const Node& a = *m.node;
    const Node& b = *next;
    // Callers only pass nodes of the same type or the same node, so a is a text node here as well.
    if (b.isText()) {
        if (a.text != b.text) cx.ops.push_back({.kind = PatchOp::Kind::SetText, .id = m.id, .value = b.text});
        m.node = next;
        return;
    }
    // Both attribute lists are sorted by name: one merge pass.
    auto ia = a.attrs.begin(), ib = b.attrs.begin();
    // Going from {class, id} to {class, title} with an equal class, the pass emits nothing for
    // class, RemoveAttr for id, then SetAttr for title.
    while (ia != a.attrs.end() || ib != b.attrs.end()) {
        if (ib == b.attrs.end() || (ia != a.attrs.end() && ia->first < ib->first)) {
            cx.ops.push_back({.kind = PatchOp::Kind::RemoveAttr, .id = m.id, .name = ia->first});
            ++ia;
        } else if (ia == a.attrs.end() || ib->first < ia->first) {
            cx.ops.push_back(
                {.kind = PatchOp::Kind::SetAttr, .id = m.id, .name = ib->first, .value = ib->second});
            ++ib;
        } else {
            if (ia->second != ib->second)
                cx.ops.push_back(
                    {.kind = PatchOp::Kind::SetAttr, .id = m.id, .name = ib->first, .value = ib->second});
            ++ia;
            ++ib;
        }
    }
    // A changed controlled value is reported by id instead of as an operation, since the caller
    // has to pair it with the input sequence number. Losing the value altogether reports nothing.
    if (a.value != b.value && b.value) cx.changedValues.push_back(m.id);
    if (a.widgetData != b.widgetData && b.widgetData)
        cx.ops.push_back({.kind = PatchOp::Kind::SetWidget, .id = m.id, .value = *b.widgetData});
    if (a.ref != b.ref) {
        if (auto it = refs_.find(a.ref); !a.ref.empty() && it != refs_.end() && it->second == m.id)
            refs_.erase(it);
        if (!b.ref.empty()) refs_[b.ref] = m.id;
    }
    // This may release the old node, so a must not be used below.
    m.node = next;
    // An element already revealed keeps being diffed even if the new node is lazy too. One still
    // withheld and still lazy sends nothing for its contents: storing the new node is enough for a
    // later reveal to send the latest ones.
    if (!m.withheld)
        diffChildren(m, b.contents(), cx);
    else if (!b.withholdsContents())
        reveal(m, cx.ops);  // no longer lazy, or empty: the page holds it as it is
}

void MountedTree::diffChildren(MountedNode& m, const std::vector<NodePtr>& next, Context& cx) {
    // A key on either side is enough, so a list that just gained or lost its keys is still matched
    // by key.
    auto keyed = [](const auto& n) { return !n->key.empty(); };
    bool anyKey =
        std::any_of(next.begin(), next.end(), keyed) ||
        std::any_of(m.children.begin(), m.children.end(), [&](const auto& c) { return keyed(c->node); });
    if (anyKey)
        diffKeyed(m, next, cx);
    else
        diffPositional(m, next, cx);
}

void MountedTree::diffPositional(MountedNode& m, const std::vector<NodePtr>& next, Context& cx) {
    auto& old = m.children;
    std::size_t common = std::min(old.size(), next.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (sameType(*old[i]->node, *next[i])) {
            diff(*old[i], next[i], cx);
            continue;
        }
        std::unique_ptr<MountedNode> fresh;
        // The insert comes before the removal because the old element serves as the reference
        // sibling.
        insert(m, fresh, next[i], old[i]->id, cx);
        cx.ops.push_back({.kind = PatchOp::Kind::Remove, .id = old[i]->id});
        unmount(*old[i]);
        old[i] = std::move(fresh);
    }
    for (std::size_t i = common; i < old.size(); ++i) {
        cx.ops.push_back({.kind = PatchOp::Kind::Remove, .id = old[i]->id});
        unmount(*old[i]);
    }
    old.resize(common);
    for (std::size_t i = common; i < next.size(); ++i) {
        old.emplace_back();
        insert(m, old.back(), next[i], 0, cx);
    }
}

void MountedTree::diffKeyed(MountedNode& m, const std::vector<NodePtr>& next, Context& cx) {
    auto& old = m.children;
    const std::size_t oldCount = old.size(), newCount = next.size();
    // Common head and tail, the usual case of an edit inside a long list:
    // the same subtree, or the same explicit key and type.
    auto matches = [&](std::size_t i, std::size_t j) {
        const Node& a = *old[i]->node;
        const Node& b = *next[j];
        return &a == &b || (!a.key.empty() && a.key == b.key && sameType(a, b));
    };
    std::size_t start = 0;
    while (start < oldCount && start < newCount && matches(start, start)) {
        diff(*old[start], next[start], cx);
        ++start;
    }
    std::size_t oldEnd = oldCount, newEnd = newCount;
    while (oldEnd > start && newEnd > start && matches(oldEnd - 1, newEnd - 1)) {
        diff(*old[oldEnd - 1], next[newEnd - 1], cx);
        --oldEnd;
        --newEnd;
    }
    // Both lists were used up by the common head and tail, so the index and the move computation
    // are not needed.
    if (start == oldEnd && start == newEnd) return;

    std::deque<std::string> storage;
    std::vector<const Node*> oldNodes, newNodes;
    oldNodes.reserve(oldCount);
    newNodes.reserve(newCount);
    // Keys are computed over the whole lists, not just the middle, because ordinals of unkeyed
    // children count from the first sibling.
    for (const auto& c : old) oldNodes.push_back(c->node.get());
    for (const auto& n : next) newNodes.push_back(n.get());
    auto oldKeys = siblingKeys(oldNodes, storage);
    auto newKeys = siblingKeys(newNodes, storage);

    // Only the owning pointers move; the nodes stay at their addresses, so byId_ remains valid.
    // Slots for new children stay null until the placement loop fills them.
    std::vector<std::unique_ptr<MountedNode>> result(newCount);
    for (std::size_t i = 0; i < start; ++i) result[i] = std::move(old[i]);
    for (std::size_t i = 0; i < oldCount - oldEnd; ++i) result[newEnd + i] = std::move(old[oldEnd + i]);

    std::unordered_map<std::string_view, std::size_t> oldIndex;
    for (std::size_t i = start; i < oldEnd; ++i) oldIndex.emplace(oldKeys[i], i);
    std::unordered_set<std::string_view> seen;
    std::vector<long> source(newEnd - start, -1);
    for (std::size_t j = start; j < newEnd; ++j) {
        if (!seen.insert(newKeys[j]).second)
            throw std::invalid_argument("duplicate element key among siblings: " + std::string(newKeys[j]));
        auto it = oldIndex.find(newKeys[j]);
        // A child with the same key but another type stays in old, so the next loop removes it,
        // and its source of -1 gets the new one inserted.
        if (it == oldIndex.end() || !sameType(*oldNodes[it->second], *newNodes[j])) continue;
        source[j - start] = static_cast<long>(it->second);
        result[j] = std::move(old[it->second]);
    }
    for (std::size_t i = start; i < oldEnd; ++i) {
        if (!old[i]) continue;
        cx.ops.push_back({.kind = PatchOp::Kind::Remove, .id = old[i]->id});
        unmount(*old[i]);
    }
    for (std::size_t j = start; j < newEnd; ++j)
        if (source[j - start] >= 0) diff(*result[j], next[j], cx);

    // Children on the longest run that kept its order stay; the rest move.
    // Placing from the back means each reference sibling is already final.
    auto stays = longestIncreasing(source);
    // With old A B C D and new A C B D, the head is A, the tail is D and source is {2, 1}. Only B
    // is marked as staying, so the loop passes over B and then moves C before B: one move in all.
    // The last child has no sibling after it and uses 0, the end.
    for (std::size_t j = newEnd; j-- > start;) {
        ElementId before = j + 1 < newCount ? result[j + 1]->id : 0;
        if (source[j - start] < 0)
            insert(m, result[j], next[j], before, cx);
        else if (!stays[j - start])
            cx.ops.push_back(
                {.kind = PatchOp::Kind::Move, .id = result[j]->id, .parent = m.id, .before = before});
    }
    old = std::move(result);
}

}  // namespace qelvo::ui
