/*
 * Checks the node trees that field() and panel() build around content handed to them. Both put
 * their caption first and leave optional parts out entirely instead of adding empty nodes.
 */
#include "ui/kit/field.h"
#include "tree.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/panel.h"

#include <gtest/gtest.h>

namespace qelvo::ui::kit {
namespace {

using kittest::byClass;
using kittest::hasClass;
using kittest::textOf;

TEST(Field, TheLabelStandsAboveTheControl) {
    // A plain input and a composite select take the same path, so field() may not depend on the
    // kind of control.
    for (NodePtr control : {el("input").attr("type", "text").build(),
                            GlassSelect{.value = "a", .options = {{"a", "甲"}}}.build()}) {
        // The kit:: prefix is needed because the local variable hides the function of the same
        // name in its own initializer.
        NodePtr field = kit::field("名称", control).build();
        EXPECT_EQ(field->tag, "div");
        EXPECT_TRUE(hasClass(*field, "field"));
        ASSERT_EQ(field->children.size(), 2u);
        EXPECT_EQ(field->children[0]->tag, "label");
        EXPECT_TRUE(hasClass(*field->children[0], "label"));
        EXPECT_EQ(textOf(field->children[0]), "名称");
        // Compares pointers: the control must be the very node passed in, not a copy.
        EXPECT_EQ(field->children[1], control);
    }
}

TEST(Field, AHintGoesUnderTheControl) {
    NodePtr field = kit::field("输出", el("input").build(), "含 .mkv 后缀").build();
    ASSERT_EQ(field->children.size(), 3u);
    EXPECT_TRUE(hasClass(*field->children[2], "field-hint"));
    EXPECT_EQ(textOf(field->children[2]), "含 .mkv 后缀");
    EXPECT_TRUE(byClass(kit::field("输出", el("input").build()).build(), "field-hint").empty());
}

TEST(Panel, HasItsPartsClassAndItsTitleWhenGiven) {
    NodePtr titled = panel("qc-panel", "检查清单").child(el("p").text("x")).build();
    EXPECT_EQ(*titled->attr("class"), "panel qc-panel");
    ASSERT_EQ(titled->children.size(), 2u);
    EXPECT_EQ(titled->children[0]->tag, "h3");
    EXPECT_EQ(textOf(titled->children[0]), "检查清单");

    // Without a title there is no h3, and the content becomes the first child.
    NodePtr bare = panel("line-panel").child(el("p").text("x")).build();
    ASSERT_EQ(bare->children.size(), 1u);
    EXPECT_EQ(bare->children[0]->tag, "p");
}

}  // namespace
}  // namespace qelvo::ui::kit
