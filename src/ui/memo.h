#pragma once
// Memoised subtrees: a view wraps the render of one list item in a cache
// keyed by the item and its inputs. When the inputs compare equal (for
// immutable snapshots, the same pointer), the previous subtree is returned,
// and the diff skips it without looking inside.
//
// Items usually come in the same order as last time, so the cache walks its
// previous entries in order and only falls back to a lookup by key when the
// order changed; a long list then costs a sequential scan, not a hash probe
// per item.

#include "ui/element.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qelvo::ui {

template <class Inputs>
class MemoCache {
public:
    // Returns the subtree built for `key` in the previous render when its
    // inputs are equal, else builds and keeps a new one.
    template <class Build>
    NodePtr get(const std::string& key, const Inputs& inputs, Build&& build) {
        Entry* previous = findPrevious(key);
        if (previous && previous->node && previous->inputs == inputs) {
            current_.push_back(Entry{key, std::move(previous->inputs), std::move(previous->node)});
            return current_.back().node;
        }
        NodePtr node = std::forward<Build>(build)();
        current_.push_back(Entry{key, inputs, node});
        return node;
    }

    // Call once at the start of each render: entries the render before did
    // not use are dropped.
    void startRender() {
        previous_ = std::move(current_);
        current_.clear();
        current_.reserve(previous_.size());
        index_.clear();
        cursor_ = 0;
    }

private:
    struct Entry {
        std::string key;
        Inputs inputs;
        NodePtr node;
    };

    Entry* findPrevious(const std::string& key) {
        if (cursor_ < previous_.size() && previous_[cursor_].key == key) return &previous_[cursor_++];
        if (index_.empty())
            for (std::size_t i = 0; i < previous_.size(); ++i) index_.emplace(previous_[i].key, i);
        auto it = index_.find(key);
        if (it == index_.end()) return nullptr;
        cursor_ = it->second + 1;
        return &previous_[it->second];
    }

    std::vector<Entry> previous_, current_;
    std::unordered_map<std::string_view, std::size_t> index_;  // built on the first out-of-order key
    std::size_t cursor_ = 0;
};

}  // namespace qelvo::ui
