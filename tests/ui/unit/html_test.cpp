/*
 * Checks the HTML text written for a built tree, comparing whole strings so that a stray attribute
 * or closing tag shows up.
 */
#include "ui/html.h"

#include <gtest/gtest.h>

using namespace qelvo::ui;

// Quotes are escaped inside attribute values but stay as they are in text. A field's value is left
// out of the markup, and a lazy element keeps its children back, leaving only the data-lazy mark.
TEST(Html, WritesTreesAsTheParserReadsThem) {
    struct Case {
        const char* what;
        NodePtr node;
        const char* html;
    };
    const Case cases[] = {
        {"text is escaped", el("p").text("a<b> & \"c\"").build(), "<p>a&lt;b&gt; &amp; \"c\"</p>"},
        {"attribute values are quoted and escaped", el("div").attr("title", "x\" onclick=\"y&").build(),
         "<div title=\"x&quot; onclick=&quot;y&amp;\"></div>"},
        {"void elements get no closing tag", el("span").child(el("img").attr("src", "./a.png")).build(),
         "<span><img src=\"./a.png\"></span>"},
        {"svg children are closed", el("svg").child(el("path").attr("d", "M0 0")).build(),
         "<svg><path d=\"M0 0\"></path></svg>"},
        {"a field's value stays out", el("input").value("typed").build(), "<input>"},
        {"a lazy element is written empty", el("div").lazy().child(el("p").text("row")).build(),
         "<div data-lazy=\"\"></div>"},
    };
    for (const auto& c : cases) EXPECT_EQ(toHtml(*c.node), c.html) << c.what;
}
