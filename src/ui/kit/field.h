#pragma once
// A labelled control (class "field"): the label above the control and, when
// given, a hint under it. Callers add layout (a width, a margin) and give
// the control its own name (aria-label): the label stands beside the
// control rather than around it, so that the control keeps its own font.

#include "ui/element.h"

#include <string>

namespace qelvo::ui::kit {

Element field(std::string label, NodePtr control, std::string hint = {});

}  // namespace qelvo::ui::kit
