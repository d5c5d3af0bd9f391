#include "lib/subtitle/event_order.h"

#include <algorithm>
#include <cmath>

namespace qelvo::subtitle::detail {

std::vector<const state::SubtitleEvent*> byStart(const state::SharedList<state::SubtitleEvent>& events) {
    std::vector<const state::SubtitleEvent*> order;
    order.reserve(events.size());
    for (const auto& e : events) order.push_back(&e);
    // A start that is not a number sorts as 0, which is also how it is written;
    // it must not break the ordering the sort relies on.
    auto key = [](const state::SubtitleEvent* e) { return std::isnan(e->start) ? 0.0 : e->start; };
    auto before = [&](const state::SubtitleEvent* a, const state::SubtitleEvent* b) {
        return key(a) < key(b);
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
}

}  // namespace qelvo::subtitle::detail
