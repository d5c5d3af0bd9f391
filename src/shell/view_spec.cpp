/*
 * Finds a view's row by key and derives the context the view is made with.
 */
#include "shell/view_spec.h"

#include "auth/auth_provider.h"

#include <algorithm>

namespace qelvo::shell {

const ViewSpec* findView(const ViewTable& views, std::string_view key) {
    auto found = std::find_if(views.begin(), views.end(), [&](const ViewSpec& v) { return v.key == key; });
    return found == views.end() ? nullptr : &*found;
}

ui::ViewContext viewContext(const ui::ViewContext& frame, const ViewSpec& spec) {
    ui::ViewContext cx = frame;
    // The second lambda refers to the frame's auth and the module's characters without copying
    // them, so both must outlive the context.
    if (spec.module.empty())
        cx.editable = [] { return true; };
    else
        cx.editable = [&auth = frame.auth, module = spec.module] { return auth.can(module); };
    return cx;
}

}  // namespace qelvo::shell
