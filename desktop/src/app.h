#pragma once
// The desktop program: window, services, work session and frame. The product
// and the test programs differ only in the views they offer.

#include "shell/product_views.h"

namespace qelvo::desktop {

int runDesktop(int argc, char** argv, shell::ViewTable views);

}  // namespace qelvo::desktop
