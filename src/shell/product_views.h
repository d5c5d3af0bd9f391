#pragma once
// The product's views in the sidebar's order. "landing" is a link to the
// product's home page, not a view.

#include "shell/view_spec.h"

namespace qelvo::shell {

const ViewTable& productViews();

}  // namespace qelvo::shell
