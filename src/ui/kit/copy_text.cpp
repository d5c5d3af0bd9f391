/*
 * Copies a text, shows the outcome as a toast and then passes it to `done`, if one was given.
 */
#include "ui/kit/copy_text.h"

namespace qelvo::ui::kit {

void copyText(platform::Clipboard& clipboard, ToastList& toasts, std::string text, std::string title,
              std::optional<std::string> body, std::function<void(bool)> done) {
    // The toast list is held by reference and must outlive the clipboard's answer; the other
    // captures are owned.
    clipboard.writeText(std::move(text), [&toasts, title = std::move(title), body = std::move(body),
                                          done = std::move(done)](bool ok) mutable {
        if (ok)
            toasts.showToast(std::move(title), ToastKind::Ok, std::move(body));
        else
            toasts.showToast("复制失败", ToastKind::Err, "浏览器拦了剪贴板权限，手动选中内容再复制");
        if (done) done(ok);
    });
}

}  // namespace qelvo::ui::kit
