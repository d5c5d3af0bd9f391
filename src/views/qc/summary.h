#pragma once
// The QC checklist's summary over the active team's items: how many passed,
// failed and are still to check ("na"), and the release advice that follows.

#include "records/records.h"
#include "ui/kit/glass_select.h"

#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::qc {

struct QcCounts {
    int pass = 0;
    int fail = 0;
    int open = 0;  // "na": not applicable, or not checked yet
};

QcCounts countResults(const state::SharedList<state::QcItem>& items,
                      const std::optional<std::string>& activeTeamId);

struct ReleaseAdvice {
    bool warn = false;  // a warning box; else a note
    std::string text;
};

ReleaseAdvice releaseAdvice(const QcCounts& counts);

// "na", "pass", "fail" with their labels, in the order the result select offers them.
const std::vector<ui::kit::SelectOption>& resultOptions();

}  // namespace qelvo::views::qc
