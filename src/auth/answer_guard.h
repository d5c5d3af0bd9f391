#pragma once
// A view may be discarded while its request is still out: the guard's
// destructor clears a flag, and a callback wrapped by the guard does nothing
// once that has happened.

#include <memory>
#include <utility>

namespace qelvo::auth {

class AnswerGuard {
public:
    AnswerGuard() = default;
    ~AnswerGuard() { *alive_ = false; }
    AnswerGuard(const AnswerGuard&) = delete;
    AnswerGuard& operator=(const AnswerGuard&) = delete;

    template <class F>
    auto operator()(F f) const {
        return [alive = alive_, f = std::move(f)](auto&&... args) mutable {
            if (*alive) f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qelvo::auth
