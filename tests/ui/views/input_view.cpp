// Controlled fields: one that refuses anything but digits, and one that takes
// every keystroke through a deliberately slow handler, so typing outruns it.
#include "test_view.h"

#include <chrono>
#include <thread>

namespace qelvo::testviews {

namespace {

using ui::el;
using ui::Event;

// The members hold the real state and render() writes it back to the fields, next to spans that
// repeat it, so what a field shows can be compared with what is stored.
class InputView final : public TestView {
public:
    explicit InputView(ViewContext&) {}

    ui::NodePtr render() override {
        return el("div")
            .attr("id", "input-view")
            .child(el("input").attr("id", "digits").value(digits_).onInput([this](const Event& e) {
                // A refused value leaves digits_ as it was, so "42x" typed after "42" renders "42"
                // again. An empty field has no wrong character and is stored.
                if (e.value.find_first_not_of("0123456789") == std::string::npos) digits_ = e.value;
            }))
            .child(el("span").attr("id", "digits-stored").text(digits_))
            .child(el("textarea")
                       .attr("id", "free")
                       .attr("rows", "2")
                       .value(free_)
                       .onInput([this](const Event& e) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(3));
                           free_ = e.value;
                           // Grows by one for each handled input, whether or not the text differs.
                           ++inputs_;
                       }))
            .child(el("span").attr("id", "free-stored").text(free_))
            .child(el("span").attr("id", "free-inputs").text(std::to_string(inputs_)));
    }

private:
    std::string digits_ = "42";
    std::string free_;
    int inputs_ = 0;
};

}  // namespace

std::unique_ptr<TestView> makeInputView(ViewContext& cx) { return std::make_unique<InputView>(cx); }

}  // namespace qelvo::testviews
