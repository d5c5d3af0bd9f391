#pragma once
// Memoised subtrees: a view wraps the render of one list item in a cache
// keyed by the item and its inputs. When the inputs compare equal (for
// immutable snapshots, the same pointer), the previous subtree is returned,
// and the diff skips it without looking inside.

#include "ui/element.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace qelvo::ui {

template <class Inputs>
class MemoCache {
public:
    // Returns the subtree built for `key` in the previous or the current
    // render when its inputs are equal, else builds and keeps a new one.
    template <class Build>
    NodePtr get(const std::string& key, const Inputs& inputs, Build&& build) {
        if (auto it = current_.find(key); it != current_.end() && it->second.inputs == inputs)
            return it->second.node;
        if (auto it = previous_.find(key); it != previous_.end()) {
            auto entry = previous_.extract(it);
            if (entry.mapped().inputs == inputs) {
                NodePtr node = entry.mapped().node;
                current_.insert_or_assign(key, std::move(entry.mapped()));
                return node;
            }
        }
        NodePtr node = std::forward<Build>(build)();
        current_.insert_or_assign(key, Entry{inputs, node});
        return node;
    }

    // Call once at the start of each render: entries not used by the render
    // before are dropped.
    void startRender() {
        previous_ = std::move(current_);
        current_.clear();
    }

private:
    struct Entry {
        Inputs inputs;
        NodePtr node;
    };
    std::unordered_map<std::string, Entry> current_, previous_;
};

}  // namespace qelvo::ui
