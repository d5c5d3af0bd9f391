#pragma once
// A long list of rows of one fixed height (a subtitle table, a translation
// table). Rows go in blocks of a fixed number; a block but the first is lazy
// (the page builds it only near the screen) and each has a fixed height, so
// the first paint lays out a few dozen rows, not thousands. A lazy block's
// rows are rendered only once the page asks for it, so opening 20,000 rows
// renders the few blocks on screen. A row renders again only when its
// record's pointer or its position changed, and a block only when one of its
// rows did: a keystroke in one row of 20,000 renders one row.
//
// The list is read from a source on every render; the source returns a list
// of shared records (state::SharedList or anything with size(), operator[]
// and row(i) giving a shared pointer, whose records have a string `id`).
//
// Row handlers are made with the row's Actions: they receive the row as the
// source holds it when the event arrives, and its position then, never the
// value the row was rendered with. When the row is gone the event is dropped.
//
//     kit::VirtualList<state::SharedList<state::SubtitleEvent>> lines{
//         {.id = "lines", .rowHeight = 64},
//         [&store] { return state::activeDocument(store.state())->events; },
//         [&](const state::SubtitleEvent& line, std::size_t index, const auto& act) {
//             return el("div").key(line.id).cls("row")
//                 .child(el("textarea").value(line.text).onInput(act([&](const auto& now, std::size_t i,
//                                                                         const Event& e) { ... })))
//                 .build();
//         }};
//     ... el("div").child(lines.render()) ...

#include "ui/element.h"
#include "ui/runtime.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qelvo::ui::kit {

struct VirtualListOptions {
    std::string id;                    // element id of the list box (optional)
    std::string cls = "virtual-list";  // class of the list box
    std::string blockClass = "virtual-list-block";
    std::size_t rowHeight = 32;  // px; every row must have exactly this height
    std::size_t blockRows = 100;
    std::string ref{};  // runtime ref of the list box, for scrollToRow (optional)
};

// The blocks and the row memo, independent of the record type.
class VirtualListBlocks {
public:
    // Kept by blocks not built yet: the functions hold what they read.
    struct Rows {
        std::size_t count = 0;
        std::function<const void*(std::size_t)> address;                   // of the record: compared
        std::function<std::shared_ptr<const void>(std::size_t)> identity;  // the record's pointer: kept
        std::function<const std::string&(std::size_t)> key;
        std::function<NodePtr(std::size_t)> build;  // gives null once the list's owner is gone
    };

    explicit VirtualListBlocks(VirtualListOptions options) : options_(std::move(options)) {}
    NodePtr render(const Rows& rows);
    void refresh(const std::string& key);
    void refreshAll() { blocks_.clear(); }
    // Scrolls the row at `index` into view only as far as needed, whether or
    // not its block is built yet. Needs the `ref` option.
    void scrollToRow(Runtime& runtime, std::size_t index) const;

private:
    struct RowMemo {
        std::string key;
        std::shared_ptr<const void> identity;  // keeps the record alive: a freed address may come back
        std::size_t index = 0;
        NodePtr node;  // none until the block is built
    };
    struct Block {
        std::shared_ptr<std::vector<RowMemo>> rows;  // shared with the block's builder
        NodePtr node;
    };
    NodePtr renderBlock(const Rows& rows, std::size_t number, std::size_t first, std::size_t end);

    VirtualListOptions options_;
    std::vector<Block> blocks_;
};

template <class List>
class VirtualList {
public:
    using Record = typename List::value_type;

    // The handlers of one row.
    class Actions {
    public:
        // A handler that calls `f(const Record& current, std::size_t index, const Event&)`
        // with the row as the source holds it when the event arrives.
        template <class F>
        Handler operator()(F f) const {
            return [source = source_, key = key_, hint = index_, f = std::move(f)](const Event& event) {
                auto get = source.lock();
                if (!get) return;
                const List list = (*get)();
                if (auto at = find(list, key, hint)) f(list[*at], *at, event);
            };
        }
        const std::string& key() const { return key_; }

    private:
        friend class VirtualList;
        Actions(std::weak_ptr<const std::function<List()>> source, std::string key, std::size_t index)
            : source_(std::move(source)), key_(std::move(key)), index_(index) {}
        std::weak_ptr<const std::function<List()>> source_;
        std::string key_;
        std::size_t index_;
    };

    using RenderRow = std::function<NodePtr(const Record&, std::size_t index, const Actions&)>;

    VirtualList(VirtualListOptions options, std::function<List()> source, RenderRow renderRow)
        : blocks_(std::move(options)),
          source_(std::make_shared<const std::function<List()>>(std::move(source))),
          renderRow_(std::make_shared<const RenderRow>(std::move(renderRow))) {}

    NodePtr render() {
        auto list = std::make_shared<const List>((*source_)());
        // A block may be built after this list is gone (its view left): then it stays empty.
        std::weak_ptr<const RenderRow> renderRow = renderRow_;
        std::weak_ptr<const std::function<List()>> source = source_;
        return blocks_.render({list->size(), [list](std::size_t i) -> const void* { return &(*list)[i]; },
                               [list](std::size_t i) { return std::shared_ptr<const void>(list->row(i)); },
                               [list](std::size_t i) -> const std::string& { return (*list)[i].id; },
                               [list, renderRow, source](std::size_t i) -> NodePtr {
                                   auto render = renderRow.lock();
                                   if (!render) return nullptr;
                                   return (*render)((*list)[i], i, Actions(source, (*list)[i].id, i));
                               }});
    }

    // The row with `key` renders again next time although its record did not
    // change: for what a row shows beside its record (a selection, a text
    // being typed). refreshAll: every row, when something all rows show changed.
    void refresh(const std::string& key) { blocks_.refresh(key); }
    void refreshAll() { blocks_.refreshAll(); }
    void scrollToRow(Runtime& runtime, std::size_t index) const { blocks_.scrollToRow(runtime, index); }

    // Position of the record with `key`, trying `hint` first (where it was when rendered).
    static std::optional<std::size_t> find(const List& list, const std::string& key, std::size_t hint) {
        if (hint < list.size() && list[hint].id == key) return hint;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == key) return i;
        return std::nullopt;
    }

private:
    VirtualListBlocks blocks_;
    std::shared_ptr<const std::function<List()>> source_;
    std::shared_ptr<const RenderRow> renderRow_;
};

}  // namespace qelvo::ui::kit
