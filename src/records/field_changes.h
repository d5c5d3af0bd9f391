#pragma once
// Field by field over two versions of a record: merging a change set, and
// which fields differ (by their wire names: a field standing inline counts
// as its own fields).

#include <string>
#include <vector>

#include "records/describe.h"
#include "records/shared_list.h"

namespace qelvo::records {

// Every field present in `changes` replaces the record's.
template <Described T>
void merge(T& record, const ChangesOf<T>& changes) {
    forEachField<T>([&](const auto& field) {
        if (const auto& change = changes.*field.change) record.*field.member = *change;
    });
}

template <class V>
bool sameValue(const V& a, const V& b);

template <Described T>
bool sameRecord(const T& a, const T& b) {
    bool same = true;
    forEachField<T>([&](const auto& field) { same = same && sameValue(a.*field.member, b.*field.member); });
    return same;
}

template <class V>
bool sameList(const V& a, const V& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameValue(a[i], b[i])) return false;
    return true;
}

// Values compare by content: a shared value by what it holds (none holds the
// defaults), a list item by item.
template <class V>
bool sameValue(const V& a, const V& b) {
    if constexpr (Described<V>) {
        return sameRecord(a, b);
    } else if constexpr (IsShared<V>::value) {
        return a == b || sameRecord(inlineValue(a), inlineValue(b));
    } else if constexpr (requires { a.has_value(); }) {
        return a.has_value() == b.has_value() && (!a || sameValue(*a, *b));
    } else if constexpr (requires { a.size(); a[0]; } && !std::is_convertible_v<V, std::string_view>) {
        return sameList(a, b);
    } else {
        return a == b;
    }
}

namespace detail {

template <Described T>
void addDifferences(const T& a, const T& b, std::vector<std::string>& names) {
    forEachField<T>([&](const auto& field) {
        const auto& va = a.*field.member;
        const auto& vb = b.*field.member;
        using V = std::remove_cvref_t<decltype(va)>;
        if constexpr (IsShared<V>::value) {
            if (va != vb) addDifferences(inlineValue(va), inlineValue(vb), names);
        } else if (!sameValue(va, vb)) {
            names.emplace_back(field.name);
        }
    });
}

}  // namespace detail

// The names of the fields whose values differ between `a` and `b`, in the
// order of the description.
template <Described T>
std::vector<std::string> differingFields(const T& a, const T& b) {
    std::vector<std::string> names;
    detail::addDifferences(a, b, names);
    return names;
}

}  // namespace qelvo::records
