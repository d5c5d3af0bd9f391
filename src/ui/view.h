#pragma once
// The view contract. A view is created when the frame shows it and discarded
// when another view is shown, so its members are its passing state (form
// texts, selection) and start afresh each time. It renders from the context:
// the work state from the store, the session from the session holder, the
// platform's services. It changes the work state only through store
// operations, and asks `editable` again in every changing operation, since
// a disabled control is no guarantee.
//
// The context names the store and the session holder without linking them:
// the runtime and the kit stay free of both.

#include "platform/services.h"
#include "ui/element.h"

#include <functional>

namespace qelvo::state {
class Store;
}
namespace qelvo::auth {
class AuthProvider;
}

namespace qelvo::ui {

class Runtime;
namespace kit {
class ToastList;
}

struct ViewContext {
    state::Store& store;
    auth::AuthProvider& auth;
    platform::Services& platform;
    kit::ToastList& toasts;
    // For page widget calls (Runtime::call) and nothing else.
    Runtime& runtime;
    // Render again soon: for passing state changed outside an event handler
    // (a timer, a server's answer). Handlers and store changes need not call it.
    std::function<void()> invalidate;
    // Whether the view may change the work state: the frame binds it to the
    // right of the view's module, asked afresh on every call. Without it the
    // view's changing controls show disabled, never hidden, and every
    // changing operation asks it again before it changes anything.
    std::function<bool()> editable = [] { return false; };
};

class View {
public:
    virtual ~View() = default;
    virtual NodePtr render() = 0;
};

}  // namespace qelvo::ui
