#pragma once
// A list of records that shares them. Each record sits behind its own
// pointer to a const value; the pointers sit in fixed-size chunks, and both
// the chunks and the table of chunks are shared between copies of the list.
// Copying a list costs one reference count; changing one record copies the
// table of chunks and the one chunk holding it (about 2 * sqrt(n) pointers
// at the sizes a subtitle file reaches), never the records, and gives only
// that record a new pointer. A view can therefore memoise a row on its
// pointer, and a snapshot of the state keeps every record it was given.
//
// Reading looks like a vector of T; edits look like a vector's too but never
// touch a chunk or table another copy can see (copy on write). Edits that
// move records (erase, sort) rebuild the chunks, as a vector would move them.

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

namespace qelvo::records {

template <class T>
class SharedList {
public:
    using Row = std::shared_ptr<const T>;
    using value_type = T;
    using size_type = std::size_t;

private:
    static constexpr std::size_t kChunk = 128;
    using Chunk = std::vector<Row>;
    // Every chunk holds kChunk rows except the last, so row i is at
    // chunks[i / kChunk][i % kChunk].
    struct Body {
        std::vector<std::shared_ptr<Chunk>> chunks;
        std::size_t size = 0;
        const Row& at(std::size_t i) const { return (*chunks[i / kChunk])[i % kChunk]; }
    };

public:
    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const Body* body, std::size_t i) : body_(body), i_(i) {}
        const T& operator*() const { return *row(); }
        const T* operator->() const { return row().get(); }
        const T& operator[](difference_type n) const { return *body_->at(i_ + static_cast<std::size_t>(n)); }
        const_iterator& operator++() { return ++i_, *this; }
        const_iterator operator++(int) { return const_iterator(body_, i_++); }
        const_iterator& operator--() { return --i_, *this; }
        const_iterator operator--(int) { return const_iterator(body_, i_--); }
        const_iterator& operator+=(difference_type n) { return i_ += static_cast<std::size_t>(n), *this; }
        const_iterator& operator-=(difference_type n) { return i_ -= static_cast<std::size_t>(n), *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        auto operator<=>(const const_iterator& o) const { return i_ <=> o.i_; }
        // The shared pointer of the record this iterator is at.
        const Row& row() const { return body_->at(i_); }

    private:
        const Body* body_ = nullptr;
        std::size_t i_ = 0;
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
        assign(std::move(rows));
    }

    std::size_t size() const { return body_ ? body_->size : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const { return *body_->at(i); }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(body_.get(), 0); }
    const_iterator end() const { return const_iterator(body_.get(), size()); }

    // The pointer of record `i`: the same until that record is changed.
    const Row& row(std::size_t i) const { return body_->at(i); }
    // True when both lists are the same table (neither changed since one was copied from the other).
    bool sameAs(const SharedList& other) const { return body_ == other.body_; }
    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    void clear() { body_.reset(); }
    // Puts the record of another list at the end, shared, not copied.
    void pushRow(Row row) {
        Body& body = writableBody();
        if (body.size % kChunk == 0) {
            body.chunks.push_back(std::make_shared<Chunk>());
            body.chunks.back()->reserve(kChunk);
        }
        writableChunk(body, body.chunks.size() - 1).push_back(std::move(row));
        ++body.size;
    }
    void push_back(T value) { pushRow(std::make_shared<const T>(std::move(value))); }
    void set(std::size_t i, T value) { setRow(i, std::make_shared<const T>(std::move(value))); }
    // Puts the record of another list at `i`, shared, not copied.
    void setRow(std::size_t i, Row row) {
        Body& body = writableBody();
        writableChunk(body, i / kChunk)[i % kChunk] = std::move(row);
    }
    // Applies `change` to a copy of record `i`, which then replaces it.
    template <class Change>
    void update(std::size_t i, Change&& change) {
        T copy = (*this)[i];
        std::forward<Change>(change)(copy);
        set(i, std::move(copy));
    }
    void erase(std::size_t i) {
        std::vector<Row> rows = allRows();
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        assign(std::move(rows));
    }
    template <class Pred>
    void eraseIf(Pred&& pred) {
        if (std::none_of(begin(), end(), pred)) return;
        std::vector<Row> rows = allRows();
        std::erase_if(rows, [&](const Row& row) { return pred(*row); });
        assign(std::move(rows));
    }
    // Stable sort by `key(const T&)`; the records themselves do not move.
    template <class Key>
    void sortBy(Key&& key) {
        std::vector<Row> rows = allRows();
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return key(*a) < key(*b); });
        assign(std::move(rows));
    }

    // Every row, and a list made anew from rows: for edits that touch many
    // rows at once (the records stay shared, not copied).
    std::vector<Row> allRows() const {
        std::vector<Row> rows;
        rows.reserve(size());
        for (auto it = begin(); it != end(); ++it) rows.push_back(it.row());
        return rows;
    }
    void assign(std::vector<Row> rows) {
        body_.reset();
        if (rows.empty()) return;
        auto body = std::make_shared<Body>();
        body->size = rows.size();
        for (std::size_t at = 0; at < rows.size(); at += kChunk) {
            const auto first = rows.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = rows.begin() + static_cast<std::ptrdiff_t>(std::min(at + kChunk, rows.size()));
            body->chunks.push_back(
                std::make_shared<Chunk>(std::make_move_iterator(first), std::make_move_iterator(last)));
        }
        body_ = std::move(body);
    }

private:
    // The table of this list alone: copied first when another list shares it.
    Body& writableBody() {
        if (!body_)
            body_ = std::make_shared<Body>();
        else if (body_.use_count() > 1)
            body_ = std::make_shared<Body>(*body_);
        return *body_;
    }
    // Chunk `c` of this list alone (the table already is).
    static Chunk& writableChunk(Body& body, std::size_t c) {
        auto& chunk = body.chunks[c];
        if (chunk.use_count() > 1) chunk = std::make_shared<Chunk>(*chunk);
        return *chunk;
    }

    std::shared_ptr<Body> body_;
};

// Position of the first record whose `id` is `id`.
template <class T>
std::optional<std::size_t> indexOfId(const SharedList<T>& list, std::string_view id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return i;
    return std::nullopt;
}

}  // namespace qelvo::records

// The state names the records as its own.
namespace qelvo::state {
using namespace qelvo::records;
}  // namespace qelvo::state
