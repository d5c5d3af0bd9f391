#pragma once
// Callbacks that do nothing once their owner is gone. An object that hands
// callbacks to a dispatcher, a worker or another object wraps them with
// `guarded`; declare the guard as the owner's last member, so it ends first.
// A wrapped callback must run on the thread that destroys the owner.

#include <memory>
#include <utility>

namespace qelvo::platform {

class LifetimeGuard {
public:
    LifetimeGuard() = default;
    ~LifetimeGuard() { *alive_ = false; }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    template <class F>
    auto guarded(F f) const {
        return [alive = alive_, f = std::move(f)](auto&&... args) mutable {
            if (*alive) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qelvo::platform
