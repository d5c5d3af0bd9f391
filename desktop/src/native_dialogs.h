#pragma once
// The native file chooser, message box and confirmation box, over GTK.
// Every dialog is modal to the window and answers asynchronously.

#include "platform/dialogs.h"

#include <gtk/gtk.h>

namespace qelvo::desktop {

class NativeDialogs final : public platform::Dialogs {
public:
    // The window must outlive this object.
    explicit NativeDialogs(GtkWindow* parent) : parent_(parent) {}

    void open(platform::OpenDialog request, std::function<void(std::vector<std::string>)> done) override;
    void message(std::string text, std::function<void()> done) override;
    void confirm(std::string text, std::function<void(bool)> done) override;

private:
    GtkWindow* parent_;
};

}  // namespace qelvo::desktop
