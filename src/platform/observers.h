#pragma once
// The observers of one source of changes. Adding one gives a Subscription:
// the observer is told until that handle goes away. Observers are told in
// the order they were added; one may end its own or another's subscription
// while being told (an ended one is not told again), and a handle may
// outlive the list.

#include "platform/subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace qelvo::platform {

template <class... Args>
class ObserverList {
public:
    using Observer = std::function<void(const Args&...)>;

    [[nodiscard]] Subscription add(Observer observer) {
        const std::uint64_t id = core_->next++;
        core_->observers.emplace(id, std::move(observer));
        return Subscription([weak = std::weak_ptr<Core>(core_), id] {
            if (auto core = weak.lock()) core->observers.erase(id);
        });
    }

    void notify(const Args&... args) const {
        const auto core = core_;  // an observer may end the list's owner
        const auto observers = core->observers;
        for (const auto& [id, observer] : observers) {
            if (core->observers.count(id)) observer(args...);
        }
    }

private:
    struct Core {
        std::map<std::uint64_t, Observer> observers;
        std::uint64_t next = 1;
    };
    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace qelvo::platform
