/*
 * Checks how a VirtualList cuts its rows into blocks, builds them late and reuses them between
 * renders. The fixture holds seven rows, three to a block, and counts each call of its row
 * builder, so the counter tells rows rendered again from rows kept. Row text is the index followed
 * by the item's text, which makes a stale position as visible as stale content. The list reads the
 * items through a callback, so a test changes them first and then renders or clicks.
 */
#include "ui/kit/virtual_list.h"
#include "records/shared_list.h"
#include "tree.h"

#include <gtest/gtest.h>

namespace qelvo::ui::kit {
namespace {

struct Item {
    std::string id;
    std::string text;
};
using Items = state::SharedList<Item>;

struct VirtualListTest : ::testing::Test {
    Items items;
    int builds = 0;
    std::vector<std::string> clicked;
    // Stays below the members its callbacks use, so that they are built before it and destroyed
    // after it.
    VirtualList<Items> list{
        {.id = "items", .blockClass = "block", .rowHeight = 20, .blockRows = 3},
        [this] { return items; },
        [this](const Item& item, std::size_t index, const VirtualList<Items>::Actions& act) {
            ++builds;
            return el("div")
                .key(item.id)
                .text(std::to_string(index) + item.text)
                .onClick(act([this](const Item& now, std::size_t at, const Event&) {
                    // Records the position and text handed over at click time, not those the row
                    // was built with.
                    clicked.push_back(std::to_string(at) + now.text);
                }))
                .build();
        }};

    VirtualListTest() {
        for (int i = 0; i < 7; ++i) items.push_back({"i" + std::to_string(i), "t"});
    }
    static void click(const NodePtr& row) { (*row->handler("click"))(Event{}); }
    // The page asks for every block.
    static NodePtr built(NodePtr box) {
        // Asking is enough to build a block's rows, so later counts cover every row, not only
        // those of the first block.
        for (const NodePtr& block : box->children) block->contents();
        return box;
    }
};

TEST_F(VirtualListTest, BlocksHaveFixedHeightsComeLazyAndAreBuiltWhenAskedFor) {
    NodePtr box = list.render();
    EXPECT_EQ(*box->attr("id"), "items");
    ASSERT_EQ(box->children.size(), 3u);
    EXPECT_EQ(*box->children[0]->attr("style"), "height: 60px");
    // Seven rows leave one for the third block: 1 x 20 px, where a full block has 3 x 20.
    EXPECT_EQ(*box->children[2]->attr("style"), "height: 20px");
    // The first block comes with its rows; the others wait to be asked for.
    EXPECT_FALSE(box->children[0]->withholdsContents());
    EXPECT_EQ(box->children[0]->children.size(), 3u);
    EXPECT_TRUE(box->children[1]->withholdsContents());
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(box->children[1]->contents().size(), 3u);
    EXPECT_EQ(kittest::textOf(box->children[1]->children[0]), "3t");
    box->children[1]->contents();
    EXPECT_EQ(builds, 6);  // once

    // A block not asked for stays unbuilt through changes, and then builds
    // the rows as they are now.
    items.update(6, [](Item& item) { item.text = "u"; });
    NodePtr after = list.render();
    EXPECT_EQ(after->children[1], box->children[1]);
    EXPECT_EQ(builds, 6);
    EXPECT_EQ(kittest::textOf(after->children[2]->contents()[0]), "6u");
}

TEST_F(VirtualListTest, AChangedRowAloneRendersAgain) {
    NodePtr before = built(list.render());
    items.update(4, [](Item& item) { item.text = "u"; });
    NodePtr after = built(list.render());
    // Seven rows from the first pass plus the changed one.
    EXPECT_EQ(builds, 8);
    EXPECT_EQ(after->children[0], before->children[0]);  // untouched blocks are the same subtree
    EXPECT_EQ(after->children[2], before->children[2]);
    EXPECT_NE(after->children[1], before->children[1]);
    EXPECT_EQ(after->children[1]->children[0], before->children[1]->children[0]);
    EXPECT_EQ(kittest::textOf(after->children[1]->children[1]), "4u");

    items.erase(0);  // every row moves up: numbers change, so all render again
    NodePtr shifted = built(list.render());
    EXPECT_EQ(builds, 8 + 6);
    EXPECT_EQ(kittest::textOf(shifted->children[0]->children[0]), "0t");
}

TEST_F(VirtualListTest, ABlockAskedForAfterItsListIsGoneStaysEmpty) {
    NodePtr box;
    {
        VirtualList<Items> gone{{.id = "gone", .blockRows = 3},
                                [this] { return items; },
                                [this](const Item&, std::size_t, const VirtualList<Items>::Actions&) {
                                    ++builds;
                                    return el("div").build();
                                }};
        box = gone.render();
    }
    // The block outlives its list, so asking must not reach into the destroyed list; the three
    // builds are the first block's, made by render.
    EXPECT_TRUE(box->children[1]->contents().empty());
    EXPECT_EQ(builds, 3);
}

TEST_F(VirtualListTest, HandlersSeeTheRowAsItIsWhenTheEventArrives) {
    NodePtr box = built(list.render());
    // Block 1 starts at row 3, so its child 2 is row 5, item i5.
    NodePtr row5 = box->children[1]->children[2];
    // Changed and moved after the render that made the handler.
    items.update(5, [](Item& item) { item.text = "new"; });
    items.erase(0);
    click(row5);
    // Removing row 0 moved i5 from 5 to 4; the old node's handler reports the new place and text
    // though nothing was rendered since.
    EXPECT_EQ(clicked, std::vector<std::string>{"4new"});
    items.eraseIf([](const Item& item) { return item.id == "i5"; });
    click(row5);  // the row is gone: nothing happens
    EXPECT_EQ(clicked.size(), 1u);
}

}  // namespace
}  // namespace qelvo::ui::kit
