// Hostile texts in every place a view puts outside text: text, attributes,
// field values, links. They must show as the text they are.
#include "test_view.h"

namespace qelvo::testviews {

namespace {

using ui::el;

const std::string script = "<script>window.__pwned = 1</script>";
const std::string breakout = "\"><img src=x onerror=\"window.__pwned = 2\">";

class EscapeView final : public TestView {
public:
    explicit EscapeView(ViewContext&) {}

    ui::NodePtr render() override {
        return el("div")
            .attr("id", "escape-view")
            .child(el("p").attr("id", "as-text").text(script))
            .child(el("p").attr("id", "as-attr").attr("title", breakout).text(breakout))
            .child(el("input").attr("id", "as-value").value(breakout))
            .child(el("a").attr("id", "as-link").attr("href", "javascript:window.__pwned = 3").text("link"));
    }
};

}  // namespace

std::unique_ptr<TestView> makeEscapeView(ViewContext& cx) { return std::make_unique<EscapeView>(cx); }

}  // namespace qelvo::testviews
