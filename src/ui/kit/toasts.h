#pragma once
// Toasts: short notices that drop in at the top of the window and go away by
// themselves. One list serves the whole window and outlives every view.

#include "platform/dispatcher.h"
#include "ui/element.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::ui::kit {

enum class ToastKind { Ok, Err, Info };

// "ok", "err" or "info": the style class of the kind.
std::string_view toString(ToastKind kind);

// A button on a toast: clicking it runs `run` and dismisses the toast.
struct ToastAction {
    std::string label;
    std::function<void()> run;
};

struct Toast {
    std::uint64_t id = 0;  // counts up from 1 over the program's run
    ToastKind kind = ToastKind::Ok;
    std::string title;
    std::optional<std::string> body;
    std::optional<ToastAction> action;
};

class ToastList {
public:
    static constexpr std::size_t maxShown = 3;
    static constexpr std::chrono::milliseconds lifetime{3800};
    // A toast with a button stays long enough to reach the button.
    static constexpr std::chrono::milliseconds actionLifetime{10000};

    // `changed` runs after every change of the list, to draw it again.
    ToastList(platform::Dispatcher& dispatcher, std::function<void()> changed);
    ~ToastList();
    ToastList(const ToastList&) = delete;
    ToastList& operator=(const ToastList&) = delete;

    // Appends a toast, dropping the oldest beyond three; it goes by itself
    // `lifetime` later (`actionLifetime` with a button). Equal toasts are not merged.
    void showToast(std::string title, ToastKind kind = ToastKind::Ok,
                   std::optional<std::string> body = std::nullopt,
                   std::optional<ToastAction> action = std::nullopt);

    // Oldest first.
    std::vector<Toast> toasts() const;

    // The toast layer: a polite live region that is always present (so that
    // new toasts are announced) and draws nothing while the list is empty.
    NodePtr render() const;

private:
    struct Shown {
        Toast toast;
        platform::TimerId timer;
        NodePtr node;
    };
    NodePtr renderToast(const Toast& t);
    void remove(std::uint64_t id);
    void act(std::uint64_t id);

    platform::Dispatcher& dispatcher_;
    std::function<void()> changed_;
    std::uint64_t nextId_ = 1;
    std::vector<Shown> shown_;
};

}  // namespace qelvo::ui::kit
