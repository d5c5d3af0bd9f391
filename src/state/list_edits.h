#pragma once
// The edits the store's operations make to a list of records by id. Each
// takes the list by value (a copy costs one reference) and gives it back
// changed; only the records it replaces get new pointers.

#include "records/shared_list.h"

#include <string>

namespace qelvo::state {

// `list` with `change` applied to every record whose id is `id`.
template <class T, class Change>
SharedList<T> changed(SharedList<T> list, const std::string& id, const Change& change) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) list.update(i, change);
    }
    return list;
}

template <class T>
SharedList<T> without(SharedList<T> list, const std::string& id) {
    list.eraseIf([&](const T& record) { return record.id == id; });
    return list;
}

template <class T>
SharedList<T> appended(SharedList<T> list, T record) {
    list.push_back(std::move(record));
    return list;
}

// `first` followed by the records of `second`, shared, not copied.
template <class T>
SharedList<T> joined(SharedList<T> first, const SharedList<T>& second) {
    if (first.empty()) return second;
    for (auto it = second.begin(); it != second.end(); ++it) first.pushRow(it.row());
    return first;
}

}  // namespace qelvo::state
