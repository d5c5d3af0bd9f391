#include "lib/subtitle/timing.h"

#include "lib/subtitle/time_code.h"

namespace qelvo::subtitle {
namespace {

double atLeastZero(double t) { return t > 0 ? t : 0; }

template <class F>
std::vector<state::SubtitleEvent> mapTimes(const std::vector<state::SubtitleEvent>& events, F f) {
    std::vector<state::SubtitleEvent> out = events;
    for (auto& e : out) {
        e.start = f(e.start);
        e.end = f(e.end);
    }
    return out;
}

}  // namespace

std::vector<state::SubtitleEvent> shiftEvents(const std::vector<state::SubtitleEvent>& events,
                                              double amountMs) {
    return mapTimes(events, [&](double t) { return atLeastZero(t + amountMs); });
}

std::vector<state::SubtitleEvent> scaleEvents(const std::vector<state::SubtitleEvent>& events, double factor,
                                              double anchorMs) {
    return mapTimes(events,
                    [&](double t) { return atLeastZero(roundHalfUp((t - anchorMs) * factor + anchorMs)); });
}

}  // namespace qelvo::subtitle
