// Keyed rows that can be reordered, grown and shrunk; each row holds a
// field, and F2 anywhere reverses the rows (so a focused field moves).
#include "test_view.h"

#include <algorithm>

namespace qelvo::testviews {

namespace {

using ui::el;
using ui::Event;

// The row order lives in rows_, and the field texts are stored by key instead of by position. A
// reversed or rotated row therefore keeps its text, and the element key lets the runtime match the
// row to its former self.
class ListView final : public TestView {
public:
    explicit ListView(ViewContext& cx) : cx_(cx) {}

    ui::NodePtr render() override {
        ui::Element list = el("ul").attr("id", "rows");
        for (const auto& key : rows_) {
            list.child(
                el("li")
                    .key(key)
                    .cls("row")
                    .attr("data-key", key)
                    .onClick([this, key](const Event& e) {
                        // A click inside the row's input is logged as "b(field)", one elsewhere in
                        // row b as plain "b".
                        clicks_.push_back(key + (e.inControl ? "(field)" : ""));
                    })
                    .child(el("span").cls("label").text("row " + key))
                    .child(el("input").cls("field").value(texts_[key]).onInput([this, key](const Event& e) {
                        // Written back on each input, because render passes this entry as the
                        // field's value.
                        texts_[key] = e.value;
                    })));
        }
        std::string log;
        for (const auto& c : clicks_) log += (log.empty() ? "" : " ") + c;
        return el("div")
            .attr("id", "list-view")
            .preventKeys({"F2"})
            .onKeyDown([this](const Event& e) {
                if (e.key == "F2") std::reverse(rows_.begin(), rows_.end());
            })
            .child(el("div")
                       .cls("toolbar")
                       .child(button("reverse", [this] { std::reverse(rows_.begin(), rows_.end()); }))
                       .child(button("rotate",
                                     [this] { std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end()); }))
                       .child(button("insert",
                                     [this] {
                                         // The new row goes in second place: a b c becomes a n1 b
                                         // c. This needs at least one row to be present.
                                         rows_.insert(rows_.begin() + 1,
                                                      std::string("n").append(std::to_string(++added_)));
                                     }))
                       .child(button("remove",
                                     [this] {
                                         // Takes out the second row and stops at one. The row that
                                         // stays keeps begin() + 1 valid for insert and rotate.
                                         if (rows_.size() > 1) rows_.erase(rows_.begin() + 1);
                                     })))
            .child(list)
            .child(el("p").attr("id", "log").text(log));
    }

private:
    // The id doubles as the label; the wrapper drops the event, which these actions do not need.
    ui::Element button(const std::string& id, std::function<void()> action) {
        return el("button").attr("id", id).text(id).onClick(
            [action = std::move(action)](const Event&) { action(); });
    }

    ViewContext& cx_;
    std::vector<std::string> rows_ = {"a", "b", "c", "d", "e"};
    // Entries of removed rows stay here.
    std::map<std::string, std::string> texts_;
    std::vector<std::string> clicks_;
    // Only counts up, so a key such as n1 is not given out again after its row is removed.
    int added_ = 0;
};

}  // namespace

std::unique_ptr<TestView> makeListView(ViewContext& cx) { return std::make_unique<ListView>(cx); }

}  // namespace qelvo::testviews
