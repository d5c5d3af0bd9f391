#include "ui/kit/virtual_list.h"

#include <algorithm>

namespace qelvo::ui::kit {

NodePtr VirtualListBlocks::render(const Rows& rows) {
    // The engine checks every content-visibility:auto box on each frame after
    // an edit; one per row of 5,000 cost 200-300 ms per keystroke, one per
    // block costs a few dozen boxes, and a built block skips layout off screen.
    const std::size_t size = options_.blockRows;
    const std::size_t count = (rows.count + size - 1) / size;
    blocks_.resize(count);
    std::vector<NodePtr> nodes;
    nodes.reserve(count);
    for (std::size_t number = 0; number < count; ++number) {
        const std::size_t first = number * size;
        nodes.push_back(renderBlock(rows, number, first, std::min(rows.count, first + size)));
    }
    Element box("div");
    if (!options_.id.empty()) box.attr("id", options_.id);
    if (!options_.ref.empty()) box.ref(options_.ref);
    return box.cls(options_.cls).children(std::move(nodes)).build();
}

void VirtualListBlocks::refresh(const std::string& key) {
    for (Block& block : blocks_)
        if (block.rows)
            for (RowMemo& memo : *block.rows)
                if (memo.key == key) memo.identity.reset();
}

void VirtualListBlocks::scrollToRow(Runtime& runtime, std::size_t index) const {
    // A row in a block not built yet has no element: the page scrolls to its
    // place in the list box instead.
    const auto height = static_cast<double>(options_.rowHeight);
    runtime.call(options_.ref, "scrollIntoView",
                 {nlohmann::json{{"block", "nearest"}},
                  nlohmann::json{{"top", static_cast<double>(index) * height}, {"height", height}}});
}

NodePtr VirtualListBlocks::renderBlock(const Rows& rows, std::size_t number, std::size_t first,
                                       std::size_t end) {
    Block& block = blocks_[number];
    auto unchanged = [&](const RowMemo& memo, std::size_t i) {
        // The memo holds the record, so its address cannot belong to another one.
        return memo.index == i && memo.identity.get() == rows.address(i);
    };
    const std::vector<RowMemo> none;
    const std::vector<RowMemo>& before = block.rows ? *block.rows : none;
    auto sameRows = [&] {
        if (!block.node || before.size() != end - first) return false;
        for (std::size_t i = first; i < end; ++i)
            if (!unchanged(before[i - first], i)) return false;
        return true;
    };
    if (sameRows()) return block.node;

    // Rows that did not change keep their subtree (built or not); the others
    // are built with the block.
    auto memos = std::make_shared<std::vector<RowMemo>>();
    memos->reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        const std::string& key = rows.key(i);
        // The row's previous memo: at the same place in this block, or elsewhere in it.
        auto previous =
            i - first < before.size() && before[i - first].key == key
                ? before.begin() + static_cast<std::ptrdiff_t>(i - first)
                : std::find_if(before.begin(), before.end(), [&](const RowMemo& m) { return m.key == key; });
        if (previous != before.end() && unchanged(*previous, i))
            memos->push_back(*previous);
        else
            memos->push_back({key, rows.identity(i), i, nullptr});
    }
    block.rows = memos;
    auto build = [memos, build = rows.build] {
        std::vector<NodePtr> nodes;
        nodes.reserve(memos->size());
        for (RowMemo& memo : *memos) {
            if (!memo.node) memo.node = build(memo.index);
            if (!memo.node) return std::vector<NodePtr>{};
            nodes.push_back(memo.node);
        }
        return nodes;
    };
    Element box("div");
    box.key("b" + std::to_string(number))
        .cls(options_.blockClass)
        .style("height: " + std::to_string((end - first) * options_.rowHeight) + "px");
    // The first block comes with the list, so that opening it paints rows
    // without waiting for the page to ask.
    if (number == 0)
        box.children(build());
    else
        box.lazy(std::move(build));
    block.node = box.build();
    return block.node;
}

}  // namespace qelvo::ui::kit
