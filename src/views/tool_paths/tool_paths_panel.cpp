/*
 * Shows and edits the executable path of each catalogue tool. The constructor loads the stored
 * paths into texts_, and render draws from that map without reading the storage again. Typing and
 * choosing each update both the map and the storage. The storage, the pickers and the toasts are
 * held by reference and must outlive the panel.
 */
#include "tool_paths_panel.h"

#include "path_field.h"
#include "tools/catalogue.h"
#include "tools/tool_paths.h"
#include "ui/kit/panel.h"

namespace qelvo::views {

using ui::el;
using ui::Event;

ToolPathsPanel::ToolPathsPanel(platform::KeyValueStorage& storage, Pickers& pickers,
                               ui::kit::ToastList& toasts)
    : storage_(storage), pickers_(pickers), toasts_(toasts) {
    // One snapshot serves the whole loop, and every catalogue tool gets an entry under its key.
    const tools::ToolPaths stored = tools::readToolPaths(storage_);
    for (const auto& tool : tools::toolCatalogue())
        texts_[std::string(tool.key)] = tools::toolPath(stored, tool.key);
}

ui::NodePtr ToolPathsPanel::render() {
    auto list = el("div").cls("tool-list");
    for (const auto& tool : tools::toolCatalogue()) {
        const std::string key(tool.key);
        const std::string label(tool.label);
        // The handlers below run after this loop has ended, so they copy the key and look texts_
        // up again instead of keeping this reference.
        const std::string& text = texts_[key];
        // A failed write is not reported: the field keeps what the user typed.
        auto input = el("input")
                         .attr("aria-label", label)
                         .attr("placeholder", "默认按命令名调用：" + std::string(tool.name))
                         .value(text)
                         .onInput([this, key](const Event& e) {
                             // Keeps the typed text for the next redraw, which takes the input's
                             // value from the map.
                             texts_[key] = e.value;
                             tools::setToolPath(storage_, key, e.value);
                         });
        auto button = el("button").onClick([this, key, label](const Event&) {
            // texts_ is read at the click, so the chooser gets the path as last typed, not as last
            // drawn.
            pickers_.pick(PathKind::File, "选择 " + label + " 可执行文件", texts_[key],
                          [this, key, label](const std::string& path) {
                              tools::setToolPath(storage_, key, path);
                              // Must be set before this callback returns, because Pickers::pick
                              // redraws right after it.
                              texts_[key] = path;
                              toasts_.showToast(label + " 已指定", ui::kit::ToastKind::Ok,
                                                "之后的命令会用这个路径");
                          });
        });
        list.child(el("div")
                       .key(key)
                       .cls("tool-row")
                       .attr("data-tool", key)
                       .child(el("div")
                                  .cls("tool-meta")
                                  .child(el("b").text(label))
                                  .child(el("span").text(std::string(tool.what))))
                       .child(pathRow(std::move(input), std::move(button))));
    }
    return ui::kit::panel("tool-paths", "运行组件")
        .child(el("div")
                   .cls("section-desc")
                   .text("压制、封装、抓盘这些动作调用本机的原生程序。程序本身不内置它们——一个静态 ffmpeg "
                         "就有几十 MB， "
                         "塞进来会让客户端从 3 MB 变成上百 "
                         "MB。装好之后这里填路径即可，命令会照着你填的位置生成。"))
        .child(list)
        .child(el("div")
                   .cls("copy-hint")
                   .text("把 ffmpeg.exe / mkvmerge.exe 放进程序同目录的 tools 文件夹，或装好后加入 "
                         "PATH，这里会自动按名字调用。"));
}

}  // namespace qelvo::views
