// The interface kit in the real window: the title bar, select controls placed
// where their menus must open upward or move left, toasts, copying, the
// directory picker, downloads and dropped files.
#include "test_view.h"

#include "ui/kit/copy_text.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/pickers.h"
#include "ui/kit/title_bar.h"
#include "ui/kit/toasts.h"

#include <map>

namespace qelvo::testviews {

namespace {

using ui::el;
using ui::Event;
using ui::kit::GlassSelect;
using ui::kit::SelectOption;

// A clipboard that refuses everything: the only way to see the failure
// toast, since the real one always takes text on this machine.
struct RefusingClipboard : platform::Clipboard {
    // Held by reference, so the dispatcher has to outlive this clipboard.
    platform::Dispatcher& dispatcher;
    explicit RefusingClipboard(platform::Dispatcher& d) : dispatcher(d) {}
    void writeText(std::string, std::function<void(bool)> done) override {
        // The refusal is posted instead of given on the spot, so done runs from the dispatcher and
        // not inside writeText. The text itself is dropped unread.
        dispatcher.post([done = std::move(done)] { done(false); });
    }
};

// Values are the bare numbers and labels carry the prefix: numbered(3, "选项 ") gives "1" with "选项
// 1" up to "3" with "选项 3". A count of zero or less gives an empty list.
std::vector<SelectOption> numbered(int count, const std::string& prefix) {
    std::vector<SelectOption> out;
    for (int i = 1; i <= count; ++i) out.push_back({std::to_string(i), prefix + std::to_string(i)});
    return out;
}

// Holds the kit's widgets and, in plain fields, what they have reported. Handlers write those
// fields and render() builds the tree from them, so spans such as sel-log, picks and restored let
// a test read results out of the page. The answers from the directory picker, the downloads and
// the toast's action call invalidate themselves after changing a field.
class KitView final : public TestView {
public:
    // cx.services is dereferenced here, so this view needs a context with services set, although
    // the field is null by default. The context is kept by reference and must outlive the view.
    explicit KitView(ViewContext& cx)
        : cx_(cx),
          services_(*cx.services),
          toasts_(cx.dispatcher, cx.invalidate),
          titleBar_(services_.window, cx.invalidate),
          refusing_(cx.dispatcher) {}

    // The toasts come last in the tree, after the fixed boxes. The fixed boxes pin one select near
    // the bottom edge and one near the right edge, the latter with a label much longer than its
    // 120px box.
    ui::NodePtr render() override {
        return el("div")
            .attr("id", "kit-view")
            .child(titleBar_.render())
            .child(el("div")
                       .attr("style",
                             "padding: 48px 16px 16px; display: flex; flex-direction: column; gap: 8px; "
                             "align-items: flex-start")
                       .child(select("sel-top", numbered(3, "选项 ")))
                       .child(select("sel-many", numbered(20, "第 ")))
                       .child(select("sel-empty", {}))
                       .child(el("div").attr("id", "sel-log").text(log_))
                       .child(buttons())
                       .child(el("input").attr("id", "dir-field").value(dir_).onInput([this](const Event& e) {
                           // The typed text is kept as it is, spaces included, and is what the
                           // directory picker is later given.
                           dir_ = e.value;
                       }))
                       .child(el("div").attr("id", "saved").text(saved_))
                       .child(el("div")
                                  .attr("id", "drop")
                                  .attr("style", "width: 300px; height: 80px; border: 1px dashed #88a")
                                  .text("拖入文件")
                                  .onDrop([this](const Event&) {
                                      // The paths are fetched from the droppedFiles service; the
                                      // event's own argument is not used.
                                      auto paths = services_.droppedFiles.take();
                                      // Cleared first, so the page shows the latest drop alone.
                                      // Two files appear as two lines, with no newline after the
                                      // last.
                                      dropped_.clear();
                                      for (const auto& p : paths)
                                          dropped_ += (dropped_.empty() ? "" : "\n") + p;
                                      // Tells a drop that brought no paths from no drop at all,
                                      // which leaves the text empty.
                                      if (paths.empty()) dropped_ = "(none)";
                                  }))
                       .child(el("pre").attr("id", "dropped").text(dropped_))
                       .child(el("div")
                                  .attr("id", "scroller")
                                  .attr("style", "height: 120px; width: 320px; overflow: auto")
                                  .child(el("div").attr("style", "height: 60px"))
                                  .child(select("sel-scroll", numbered(3, "滚动 ")))
                                  .child(el("div").attr("style", "height: 400px"))))
            .child(el("div")
                       .attr("style", "position: fixed; left: 300px; bottom: 16px")
                       .child(select("sel-bottom", numbered(3, "底部 "))))
            .child(el("div")
                       .attr("style", "position: fixed; right: 10px; top: 200px; width: 120px")
                       .child(select("sel-right", {{"a", "一个很长很长很长的中文选项标签"}, {"b", "short"}})))
            .child(toasts_.render());
    }

private:
    // The id serves both as the element's id and as the key into values_, so two selects must not
    // share one. Looking up values_[id] adds an empty entry on the first render, and since no
    // option here has an empty value, a select starts with none of its options matching.
    ui::NodePtr select(const std::string& id, std::vector<SelectOption> options) {
        return el("div").attr("id", id).child(GlassSelect{
            .value = values_[id],
            .options = std::move(options),
            .onChange =
                [this, id](const std::string& v) {
                    // The choice is stored here and handed back as .value by the next render;
                    // without this line the select would be given its old value again.
                    values_[id] = v;
                    // Choices are appended in order: "2" in sel-top and then "b" in sel-right
                    // leave "sel-top=2 sel-right=b". Choosing again adds another entry.
                    log_ += (log_.empty() ? "" : " ") + id + "=" + v;
                },
        });
    }

    // Each button starts one kit operation, and the three spans at the end show the outcomes that
    // are kept in fields.
    ui::NodePtr buttons() {
        auto button = [](const char* id, const char* label, ui::Handler h) {
            return el("button").attr("id", id).attr("type", "button").text(label).onClick(std::move(h));
        };
        return el("div")
            .attr("style", "display: flex; gap: 8px")
            .child(button("toast", "提示",
                          [this](const Event&) {
                              // Counted up before use, so the first toast is number 1. The number
                              // goes into title and detail alike, which lets a test tell stacked
                              // toasts apart.
                              std::string n = std::to_string(++raised_);
                              toasts_.showToast("提示 " + n, ui::kit::ToastKind::Info, "第 " + n + " 条");
                          }))
            .child(button("toast-action", "提示（可恢复）",
                          [this](const Event&) {
                              toasts_.showToast("你覆盖了 小林 刚才的修改", ui::kit::ToastKind::Info,
                                                std::nullopt, ui::kit::ToastAction{"恢复", [this] {
                                                                                       // Runs when the toast's action is taken, not when
                                                                                       // the toast is raised. The invalidate makes the new
                                                                                       // count reach the restored span.
                                                                                       ++restored_;
                                                                                       cx_.invalidate();
                                                                                   }});
                          }))
            .child(button("copy", "复制",
                          [this](const Event&) {
                              // This one goes to the window's own clipboard, with a text that
                              // mixes spaces, dashes and Chinese characters.
                              ui::kit::copyText(services_.clipboard, toasts_,
                                                "ffmpeg -i 输入.mkv -c:v libx264 out.mp4", "已复制命令");
                          }))
            .child(button("copy-fail", "复制（拒绝）",
                          [this](const Event&) {
                              // Same call as above but with the refusing clipboard and a callback
                              // for the result. copyResult_ starts empty, so the copy-result span
                              // stays blank until that callback has run.
                              ui::kit::copyText(refusing_, toasts_, "x", "已复制命令", std::nullopt,
                                                [this](bool ok) { copyResult_ = ok ? "ok" : "failed"; });
                          }))
            .child(button("pick-dir", "选择目录",
                          [this](const Event&) {
                              // dir_ goes in exactly as it stands, so before any edit the picker
                              // is handed a path with spaces around it.
                              ui::kit::pickDirectory(services_.dialogs, "选择工具目录", dir_,
                                                     [this](std::optional<std::string> p) {
                                                         // No path leaves the field as it was.
                                                         if (p) dir_ = *p;
                                                         // Counts answers, not choices: a picker closed
                                                         // without a path still raises it, so a test can wait
                                                         // for the number to change in both cases.
                                                         ++picks_;
                                                         cx_.invalidate();
                                                     });
                          }))
            .child(button("download", "下载",
                          [this](const Event&) {
                              // The file name is not ASCII, and the content is one complete
                              // subtitle cue.
                              services_.downloads.save("字幕.srt", "1\n00:00:01,000 --> 00:00:02,000\n你好\n",
                                                       [this](std::optional<std::string> path) {
                                                           // One line per finished download, oldest first; a
                                                           // missing path is written as "(failed)".
                                                           saved_ += (saved_.empty() ? "" : "\n") +
                                                                     path.value_or("(failed)");
                                                           cx_.invalidate();
                                                       });
                          }))
            .child(el("span").attr("id", "copy-result").text(copyResult_))
            .child(el("span").attr("id", "picks").text(std::to_string(picks_)))
            .child(el("span").attr("id", "restored").text(std::to_string(restored_)));
    }

    ViewContext& cx_;
    platform::Services& services_;
    ui::kit::ToastList toasts_;
    ui::kit::TitleBar titleBar_;
    RefusingClipboard refusing_;
    // Current value of each select, by element id.
    std::map<std::string, std::string> values_;
    // dir_ starts with spaces on both sides of the path, so the directory picker meets untrimmed
    // input without any typing.
    std::string log_, dir_ = "  /tmp  ", saved_, dropped_, copyResult_;
    int raised_ = 0, picks_ = 0, restored_ = 0;
};

}  // namespace

std::unique_ptr<TestView> makeKitView(ViewContext& cx) { return std::make_unique<KitView>(cx); }

}  // namespace qelvo::testviews
