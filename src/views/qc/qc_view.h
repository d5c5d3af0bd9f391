#pragma once
// The QC checklist: the active team's items by category, a result and a note
// for each, the three counters and the release advice. It neither adds nor
// removes items; changing one needs the "qc" right.

#include "ui/view.h"

#include <memory>

namespace qelvo::views::qc {

std::unique_ptr<ui::View> makeQcView(ui::ViewContext& cx);

}  // namespace qelvo::views::qc
