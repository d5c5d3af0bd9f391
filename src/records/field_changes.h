#pragma once
// Field by field over a record's description: merging a change set, making
// one from a record, comparing two versions, and which fields differ (by
// their wire names: a field standing inline counts as its own fields).

#include <string>
#include <string_view>
#include <type_traits>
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

template <class A, class B, class T>
constexpr bool sameMember(A T::*a, B T::*b) {
    if constexpr (std::is_same_v<A, B>)
        return a == b;
    else
        return false;
}

// A change set holding `record`'s value of every field but the members named
// in `left`: for a form that edits all of a record but its identity, say.
template <Described T, class... Left>
ChangesOf<T> changesExcept(const T& record, Left T::*... left) {
    ChangesOf<T> changes;
    forEachField<T>([&](const auto& field) {
        if (!(sameMember(field.member, left) || ...)) changes.*field.change = record.*field.member;
    });
    return changes;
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
    } else if constexpr (requires {
                             a.size();
                             a[0];
                         } &&
                         !std::is_convertible_v<V, std::string_view>) {
        return sameList(a, b);
    } else {
        return a == b;
    }
}

// A value standing inline, held only when it differs from the defaults.
template <Described T>
Shared<T> shareIfSet(T value) {
    return sameRecord(value, T{}) ? nullptr : share(std::move(value));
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
