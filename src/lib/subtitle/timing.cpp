/*
 * Shifts or stretches event times by passing a per-time function to one shared helper, which
 * applies it to each start and end separately and returns a new list.
 */
#include "lib/subtitle/timing.h"

#include "lib/subtitle/time_code.h"

namespace qelvo::subtitle {
namespace {

// NaN fails the comparison and so becomes 0 as well.
double atLeastZero(double t) { return t > 0 ? t : 0; }

// Every record changes, so the result is built afresh in one block.
template <class F>
state::SharedList<state::SubtitleEvent> mapTimes(const state::SharedList<state::SubtitleEvent>& events, F f) {
    std::vector<state::SubtitleEvent> out = events.toVector();
    for (auto& e : out) {
        e.start = f(e.start);
        e.end = f(e.end);
    }
    return state::SharedList(std::move(out));
}

}  // namespace

state::SharedList<state::SubtitleEvent> shiftEvents(const state::SharedList<state::SubtitleEvent>& events,
                                                    double amountMs) {
    return mapTimes(events, [&](double t) { return atLeastZero(t + amountMs); });
}

state::SharedList<state::SubtitleEvent> scaleEvents(const state::SharedList<state::SubtitleEvent>& events,
                                                    double factor, double anchorMs) {
    // The anchor itself stays put: with factor 1.5 and anchor 200, 200 stays 200 and 1000 becomes
    // 800 * 1.5 + 200 = 1400.
    return mapTimes(events,
                    [&](double t) { return atLeastZero(roundHalfUp((t - anchorMs) * factor + anchorMs)); });
}

}  // namespace qelvo::subtitle
