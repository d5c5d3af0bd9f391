/*
 * Checks that two kinds of table present the same structure through their ARIA roles: a short one
 * made of native table elements, and a long one made of divs around a virtual list. Both end in
 * expectTableRoles, so a change to one form that breaks the shared role layout shows up here.
 */
#include "ui/kit/table.h"
#include "records/shared_list.h"
#include "tree.h"

#include <gtest/gtest.h>

namespace qelvo::ui::kit {
namespace {

using kittest::findAll;
using kittest::textOf;

std::vector<NodePtr> byRole(const NodePtr& root, std::string_view role) {
    return findAll(root, [&](const Node& n) {
        // attr() gives null for a missing attribute, so the pointer is tested before it is
        // compared.
        const std::string* r = n.attr("role");
        return r && *r == role;
    });
}

// Every row holds only header cells or only data cells, one per column.
void expectTableRoles(const NodePtr& root, std::size_t rows, std::size_t columns) {
    auto tables = byRole(root, "table");
    ASSERT_EQ(tables.size(), 1u);
    auto found = byRole(tables[0], "row");
    // One more than the data rows, for the head. It is an ASSERT because found[0] is used next.
    ASSERT_EQ(found.size(), rows + 1);
    const auto heads = byRole(found[0], "columnheader");
    EXPECT_EQ(heads.size(), columns);
    // Equal counts mean the head row has no children other than its header cells.
    EXPECT_EQ(heads.size(), found[0]->children.size());
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_EQ(byRole(found[i], "cell").size(), columns) << "row " << i;
        EXPECT_TRUE(byRole(found[i], "columnheader").empty()) << "row " << i;
    }
}

TEST(Table, AShortTableIsANativeTableWithItsRoles) {
    std::vector<NodePtr> rows;
    for (const char* name : {"甲", "乙"})
        rows.push_back(tableRow().child(tableCell().text(name)).child(tableCell()).build());
    // A column is given as title, class and style, and trailing parts may be left out. The second
    // one has a width but no title, so its header cell must exist and stay empty.
    NodePtr wrap = table("qc-table", {{"类别"}, {"", "", "width: 70px"}}, rows).build();

    EXPECT_EQ(*wrap->attr("class"), "table-wrap");
    const NodePtr& tableNode = wrap->children.at(0);
    EXPECT_EQ(tableNode->tag, "table");
    EXPECT_EQ(*tableNode->attr("class"), "qc-table");
    ASSERT_EQ(tableNode->children.size(), 2u);
    EXPECT_EQ(tableNode->children[0]->tag, "thead");
    EXPECT_EQ(tableNode->children[1]->tag, "tbody");
    const NodePtr& head = tableNode->children[0]->children.at(0);
    EXPECT_EQ(head->tag, "tr");
    EXPECT_EQ(head->children.at(0)->tag, "th");
    EXPECT_EQ(textOf(head->children[0]), "类别");
    EXPECT_EQ(*head->children[1]->attr("style"), "width: 70px");
    EXPECT_TRUE(head->children[1]->children.empty());
    expectTableRoles(wrap, 2, 2);
}

TEST(Table, WithoutColumnsAShortTableHasNoHead) {
    // An empty column list drops the thead instead of leaving an empty one, and an empty class
    // name writes no attribute.
    NodePtr wrap = table("", {}, {tableRow().child(tableCell()).build()}).build();
    const NodePtr& tableNode = wrap->children.at(0);
    ASSERT_EQ(tableNode->children.size(), 1u);
    EXPECT_EQ(tableNode->children[0]->tag, "tbody");
    EXPECT_EQ(tableNode->attr("class"), nullptr);
}

struct Item {
    std::string id;
    std::string text;
};
using Items = state::SharedList<Item>;

TEST(Table, ALongTableHasItsHeadAboveTheListRows) {
    Items items;
    for (const char* id : {"a", "b", "c"}) items.push_back({id, id});
    // Three items do not fill blocks of two evenly, yet all three rows must be found in the tree
    // below.
    VirtualList<Items> list{{.id = "rows", .blockRows = 2},
                            [&] { return items; },
                            [](const Item& item, std::size_t index, const VirtualList<Items>::Actions&) {
                                // Rows and cells are divs here, which carry no table meaning of
                                // their own, so their roles must be set explicitly.
                                return tableRow("div")
                                    .key(item.id)
                                    .child(tableCell("div").text(std::to_string(index + 1)))
                                    .child(tableCell("div").text(item.text))
                                    .build();
                            }};
    NodePtr box = listTable({{"#", "seg-n"}, {"原文", "seg-src"}}, "seg-head ass", list).build();

    EXPECT_EQ(box->tag, "div");
    ASSERT_EQ(box->children.size(), 2u);
    const NodePtr& head = box->children[0];
    EXPECT_EQ(*head->attr("class"), "seg-head ass");
    EXPECT_EQ(*head->children.at(1)->attr("class"), "seg-src");
    // The titles are joined without a separator, so this checks the text and order of both head
    // cells at once.
    EXPECT_EQ(textOf(head), "#原文");
    EXPECT_EQ(*box->children[1]->attr("class"), "virtual-list");
    expectTableRoles(box, 3, 2);
}

}  // namespace
}  // namespace qelvo::ui::kit
