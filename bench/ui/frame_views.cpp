// qelvo-benchframe: the product's program, frame and full theme, with the
// subtitle-like test table as the view of the "subtitle" entry, for timing
// typing inside the real window. --rows N and --timings FILE go to the table.
#include "app.h"
#include "test_view.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qelvo;

namespace {

// The test table as a frame view. It keeps the dispatcher context it was
// made with, and takes the runtime's paint reports only while it is shown.
class TableView final : public ui::View {
public:
    TableView(ui::ViewContext& cx, std::vector<std::string> args)
        : runtime_(cx.runtime), cx_{cx.platform.dispatcher, cx.invalidate, std::move(args), &cx.platform} {
        table_ = testviews::makeSubtitleTableView(cx_);
        table_->attach(runtime_);
    }
    ~TableView() override { runtime_.onPainted({}); }
    ui::NodePtr render() override { return table_->render(); }

private:
    ui::Runtime& runtime_;
    testviews::ViewContext cx_;
    std::unique_ptr<testviews::TestView> table_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> tableArgs;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        bool ours = std::strcmp(argv[i], "--rows") == 0 || std::strcmp(argv[i], "--timings") == 0;
        if (ours && i + 1 < argc) {
            tableArgs.push_back(argv[i]);
            tableArgs.push_back(argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    rest.push_back(nullptr);
    shell::ViewTable views = shell::productViews();
    for (auto& view : views)
        if (view.key == "subtitle")
            view.make = [&tableArgs](ui::ViewContext& cx) {
                return std::make_unique<TableView>(cx, tableArgs);
            };
    return desktop::runDesktop(static_cast<int>(rest.size()) - 1, rest.data(), views);
}
