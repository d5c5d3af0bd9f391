#pragma once
// Moving and stretching all times of a list of events. Only the times change;
// the order and every other field stay.

#include <vector>

#include "records/records.h"

namespace qelvo::subtitle {

// Every start and end moved by amountMs (unrounded) and held at 0 or more.
state::SharedList<state::SubtitleEvent> shiftEvents(const state::SharedList<state::SubtitleEvent>& events,
                                                    double amountMs);
// Every time t becomes (t - anchor) * factor + anchor, rounded to a whole
// millisecond (halves up) and held at 0 or more.
state::SharedList<state::SubtitleEvent> scaleEvents(const state::SharedList<state::SubtitleEvent>& events,
                                                    double factor, double anchorMs = 0);

}  // namespace qelvo::subtitle
