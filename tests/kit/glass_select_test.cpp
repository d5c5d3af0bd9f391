/*
 * Checks a select control from both sides: the markup and JSON data it gives the page, and the
 * "choose" event that comes back. The select is built as a plain value and converted to a node
 * tree. The tests then read that tree or call its handler directly, so no page is involved.
 */
#include "ui/kit/glass_select.h"
#include "tree.h"

#include <gtest/gtest.h>

using namespace qelvo::ui;
using namespace qelvo::ui::kit;
namespace kittest = qelvo::kittest;

namespace {

const std::vector<SelectOption> presets = {{"x264", "x264 · 高画质"}, {"x265", "x265 · 体积优先"}};

// A missing value element makes at() throw, which fails the test instead of reading past an empty
// list.
std::string shownLabel(const NodePtr& root) {
    return kittest::textOf(kittest::byClass(root, "gselect-value").at(0));
}

// Plays the page's part by sending a choice with any JSON as its detail. The root must have a
// "choose" handler, also when the control is disabled, because the pointer is used without a
// check.
void choose(const NodePtr& root, nlohmann::json detail) {
    Event e;
    e.type = "choose";
    e.detail = std::move(detail);
    (*root->handler("choose"))(e);
}

}  // namespace

// A value that is not among the options, such as "av1", is treated like an empty one: the
// placeholder is shown and marked with its class.
TEST(GlassSelect, TriggerShowsTheCurrentLabelOrThePlaceholder) {
    struct Case {
        std::string value;
        std::string placeholder;
        std::string shown;
        bool isPlaceholder;
    };
    const Case cases[] = {
        {"x265", "请选择", "x265 · 体积优先", false},
        {"", "请选择", "请选择", true},
        {"av1", "请选择", "请选择", true},
        {"", "选择预设", "选择预设", true},
    };
    for (const auto& c : cases) {
        NodePtr root = GlassSelect{.value = c.value, .options = presets, .placeholder = c.placeholder};
        EXPECT_EQ(shownLabel(root), c.shown) << c.value;
        EXPECT_EQ(kittest::hasClass(*kittest::byClass(root, "gselect-value").at(0), "placeholder"),
                  c.isPlaceholder);
        EXPECT_EQ(kittest::textOf(kittest::byClass(root, "gselect-caret").at(0)), "▾");
    }
}

TEST(GlassSelect, HandsThePageItsOptionsAndAnnouncesAListBox) {
    NodePtr root =
        GlassSelect{.value = "x264", .options = presets, .title = "编码预设", .className = "cell-select"};
    EXPECT_TRUE(kittest::hasClass(*root, "gselect"));
    EXPECT_TRUE(kittest::hasClass(*root, "cell-select"));
    EXPECT_EQ(*root->attr("title"), "编码预设");
    EXPECT_EQ(*root->attr("data-widget"), "gselect");
    // The widget data is JSON text, so it is parsed and compared by value; key order and spacing
    // do not matter.
    auto data = nlohmann::json::parse(*root->widgetData);
    EXPECT_EQ(data["value"], "x264");
    EXPECT_EQ(data["disabled"], false);
    EXPECT_EQ(data["options"], nlohmann::json::parse(R"([{"value":"x264","label":"x264 · 高画质"},
                                                          {"value":"x265","label":"x265 · 体积优先"}])"));
    NodePtr trigger = kittest::byClass(root, "gselect-trigger").at(0);
    EXPECT_EQ(*trigger->attr("aria-haspopup"), "listbox");
    EXPECT_EQ(*trigger->attr("aria-expanded"), "false");
    // The attribute has to be absent. In HTML its mere presence disables a button, whatever its
    // value.
    EXPECT_EQ(trigger->attr("disabled"), nullptr);
}

// The event's detail is checked before it reaches the caller: it must be an object whose value is
// a string found among the options. A number, a bare string or an unknown value is dropped without
// an error.
TEST(GlassSelect, OnlyAnOfferedValueInAnEnabledControlReachesTheCaller) {
    struct Case {
        bool disabled;
        nlohmann::json detail;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {{"value", "x265"}}, {"x265"}},
        {false, {{"value", "x264"}}, {"x264"}},  // the current value is reported too
        {false, {{"value", "av1"}}, {}},
        {false, {{"value", 3}}, {}},
        {false, "x265", {}},
        {true, {{"value", "x265"}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> changes;
        // The callback holds a reference to the list above, so the list has to be declared before
        // the control and outlive it.
        NodePtr root = GlassSelect{.value = "x264",
                                   .options = presets,
                                   .onChange = [&](const std::string& v) { changes.push_back(v); },
                                   .disabled = c.disabled};
        choose(root, c.detail);
        EXPECT_EQ(changes, c.expected) << c.detail.dump();
        // A disabled control needs both marks, the class on the root and the attribute on the
        // trigger.
        if (c.disabled) {
            EXPECT_TRUE(kittest::hasClass(*root, "disabled"));
            EXPECT_NE(kittest::byClass(root, "gselect-trigger").at(0)->attr("disabled"), nullptr);
        }
    }
}
