/*
 * Builds a block that shows a command above a copy button, with one callback supplying the text
 * for both.
 */
#include "command_box.h"

#include "ui/kit/button.h"
#include "ui/kit/copy_text.h"

namespace qelvo::views {

ui::NodePtr commandWithCopy(ui::ViewContext& cx, std::function<std::string()> build) {
    using ui::el;
    using ui::kit::button;
    // The shown text is built before `build` is moved into the handler: from C++17 on, chained
    // calls evaluate left to right.
    return el("div")
        .cls("command-box")
        .child(el("pre").cls("cmd").text(build()))
        .child(button("复制命令", true)
                   .style("margin-top: 8px")
                   .onClick([&cx, build = std::move(build)](const ui::Event&) {
                       ui::kit::copyText(cx.platform.clipboard, cx.toasts, build(), "命令已复制",
                                         "粘贴到终端或 .bat 里就能直接跑");
                   }))
        .build();
}

}  // namespace qelvo::views
