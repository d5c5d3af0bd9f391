// qelvo-testapp: the product's program with one addition for the crash card
// tests. --throw-in KEY makes the view of KEY throw while it renders;
// --throw-once-in KEY only the first time it is shown. Built only with the tests.
#include "app.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qelvo;

namespace {

class ThrowingView : public ui::View {
public:
    ui::NodePtr render() override { throw std::runtime_error("测试视图在渲染时抛出的异常"); }
};

}  // namespace

int main(int argc, char** argv) {
    std::string throwIn;
    bool once = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        bool always = std::strcmp(argv[i], "--throw-in") == 0;
        if ((always || std::strcmp(argv[i], "--throw-once-in") == 0) && i + 1 < argc) {
            throwIn = argv[++i];
            once = !always;
            continue;
        }
        rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    int thrown = 0;
    shell::ViewTable views = shell::productViews();
    for (auto& view : views) {
        if (view.key != throwIn) continue;
        view.make = [&thrown, once, make = view.make](ui::ViewContext& cx) -> std::unique_ptr<ui::View> {
            if (once && thrown > 0) return make(cx);
            ++thrown;
            return std::make_unique<ThrowingView>();
        };
    }
    return desktop::runDesktop(static_cast<int>(rest.size()) - 1, rest.data(), views);
}
