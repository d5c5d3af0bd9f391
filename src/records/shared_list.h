#pragma once
// A list of records that shares them. Each record sits behind its own
// pointer to a const value and the array of those pointers is shared between
// copies of the list: copying a list costs one reference count, and changing
// one record copies the pointers (never the records) and gives only that
// record a new pointer. A view can therefore memoise a row on its pointer,
// and a snapshot of the state keeps every record it was given.
//
// Reading looks like a vector of T; edits look like a vector's too but never
// touch an array another copy can see (copy on write).

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qelvo::state {

template <class T>
class SharedList {
public:
    using Row = std::shared_ptr<const T>;
    using value_type = T;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        explicit const_iterator(const Row* at) : at_(at) {}
        const T& operator*() const { return **at_; }
        const T* operator->() const { return at_->get(); }
        const T& operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        bool operator==(const const_iterator&) const = default;
        auto operator<=>(const const_iterator&) const = default;
        // The shared pointer of the record this iterator is at.
        const Row& row() const { return *at_; }

    private:
        const Row* at_ = nullptr;
    };
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
    // The records move into one block that every row points into: reading a
    // file of 100k lines makes one allocation, not 100k. The block lives
    // until its last row has been replaced or dropped.
    explicit SharedList(std::vector<T> items) {
        if (items.empty()) return;
        auto block = std::make_shared<std::vector<T>>(std::move(items));
        std::vector<Row> rows;
        rows.reserve(block->size());
        for (const T& item : *block) rows.emplace_back(block, &item);
        rows_ = std::make_shared<std::vector<Row>>(std::move(rows));
    }
    static SharedList fromRows(std::vector<Row> rows) {
        SharedList list;
        if (!rows.empty()) list.rows_ = std::make_shared<std::vector<Row>>(std::move(rows));
        return list;
    }

    std::size_t size() const { return rows_ ? rows_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return *(*rows_)[i]; }
    const T& front() const { return *rows_->front(); }
    const T& back() const { return *rows_->back(); }
    const_iterator begin() const { return const_iterator(rows_ ? rows_->data() : nullptr); }
    const_iterator end() const { return const_iterator(rows_ ? rows_->data() + rows_->size() : nullptr); }

    // The pointer of record `i`: the same until that record is changed.
    const Row& row(std::size_t i) const { return (*rows_)[i]; }
    // True when both lists are the same array (neither changed since one was copied from the other).
    bool sameAs(const SharedList& other) const { return rows_ == other.rows_; }
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    void clear() { rows_.reset(); }
    void push_back(T value) { writable().push_back(std::make_shared<const T>(std::move(value))); }
    void set(std::size_t i, T value) { writable()[i] = std::make_shared<const T>(std::move(value)); }
    // Applies `change` to a copy of record `i`, which then replaces it.
    template <class Change>
    void update(std::size_t i, Change&& change) {
        T copy = (*this)[i];
        std::forward<Change>(change)(copy);
        set(i, std::move(copy));
    }
    void erase(std::size_t i) {
        auto& rows = writable();
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    }
    template <class Pred>
    void eraseIf(Pred&& pred) {
        if (std::none_of(begin(), end(), pred)) return;
        std::erase_if(writable(), [&](const Row& row) { return pred(*row); });
    }
    // Stable sort by `key(const T&)`; the records themselves do not move.
    template <class Key>
    void sortBy(Key&& key) {
        auto& rows = writable();
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return key(*a) < key(*b); });
    }

private:
    // The array of this list alone: copied first when another list shares it.
    std::vector<Row>& writable() {
        if (!rows_)
            rows_ = std::make_shared<std::vector<Row>>();
        else if (rows_.use_count() > 1)
            rows_ = std::make_shared<std::vector<Row>>(*rows_);
        return *rows_;
    }

    std::shared_ptr<std::vector<Row>> rows_;
};

// Position of the first record whose `id` is `id`.
template <class T>
std::optional<std::size_t> indexOfId(const SharedList<T>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return std::nullopt;
}

}  // namespace qelvo::state
