#pragma once
// The sign-in and registration screen.

#include "ui/view.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qelvo::auth {

class AuthScreen : public ui::View {
public:
    // `registerMode` is read at every render; `setRoute` gets "login",
    // "register" or "app".
    AuthScreen(ui::ViewContext& cx, std::function<bool()> registerMode,
               std::function<void(std::string_view route)> setRoute);
    ~AuthScreen() override { *alive_ = false; }
    ui::NodePtr render() override;

private:
    ui::ViewContext& cx_;
    std::function<bool()> registerMode_;
    std::function<void(std::string_view)> setRoute_;
    std::string username_, password_, error_;
    bool busy_ = false;
    // The answer of a sign-in may come after the screen has given way.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qelvo::auth
