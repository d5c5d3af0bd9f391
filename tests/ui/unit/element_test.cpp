/*
 * Checks what the element builder refuses, rewrites and produces. Names are checked as the chain
 * is built and throw at once, whereas a script URL is replaced by about:blank and the chain goes
 * on. The built node holds its attributes sorted, next to the handlers.
 */
#include "ui/element.h"
#include "ui/patch.h"

#include <gtest/gtest.h>

using namespace qelvo::ui;

TEST(Element, RefusesNamesThatCouldRunCode) {
    EXPECT_THROW(el("script"), std::invalid_argument);
    EXPECT_THROW(el("Div"), std::invalid_argument);
    EXPECT_THROW(el("img x"), std::invalid_argument);
    // Case does not matter for the refusal. data-on is reserved because the builder writes it
    // itself from the handlers.
    for (const char* name :
         {"onclick", "ONERROR", "srcdoc", "a b", "x\"", "", "data-on", "data-widget", "data-lazy"})
        EXPECT_THROW(el("div").attr(name, "1"), std::invalid_argument) << name;
    EXPECT_NO_THROW(el("div").attr("aria-label", "1").attr("data-row", "2"));
}

// Browsers skip leading blanks and tabs inside a scheme, so the disguised spelling must be caught
// too. The check applies to URL attributes: title keeps the same text.
TEST(Element, NeutralisesScriptUrls) {
    struct Case {
        const char *name, *value, *expected;
    };
    const Case cases[] = {
        {"href", "javascript:alert(1)", "about:blank"},
        {"href", " JaVa\tScRiPt:alert(1)", "about:blank"},
        {"src", "data:text/html,<script>", "about:blank"},
        {"href", "https://example.org/a", "https://example.org/a"},
        {"src", "./icon-tile.png", "./icon-tile.png"},
        {"title", "javascript:is just text here", "javascript:is just text here"},
    };
    for (const auto& c : cases) EXPECT_EQ(*el("a").attr(c.name, c.value).build()->attr(c.name), c.expected);
}

// False classes and flags leave no trace.
TEST(Element, BuildsSortedAttributesClassesAndHandlers) {
    NodePtr n = el("div")
                    .attr("title", "t")
                    .cls("a")
                    .cls("b", false)
                    .cls("c")
                    .onClick([](const Event&) {})
                    .onInput([](const Event&) {})
                    .flag("disabled", true)
                    .flag("hidden", false);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"class", "a c"}, {"data-on", "click input"}, {"disabled", ""}, {"title", "t"}};
    EXPECT_EQ(n->attrs, expected);
    EXPECT_NE(n->handler("click"), nullptr);
    EXPECT_EQ(n->handler("keydown"), nullptr);
}
