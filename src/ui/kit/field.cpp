/*
 * Builds a labelled control as one div holding the label, the control and then the hint, which is
 * left out when empty.
 */
#include "ui/kit/field.h"

namespace qelvo::ui::kit {

Element field(std::string label, NodePtr control, std::string hint) {
    auto out = el("div")
                   .cls("field")
                   .child(el("label").cls("label").text(std::move(label)))
                   .child(std::move(control));
    if (!hint.empty()) out.child(el("div").cls("field-hint").text(std::move(hint)));
    return out;
}

}  // namespace qelvo::ui::kit
