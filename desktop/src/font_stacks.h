#pragma once
// The interface's font stacks cut to the families this machine can draw.
//
// For every font it builds, the engine asks fontconfig for each family of
// the stack in turn until one is installed. On a Linux desktop most of the
// interface stack (Inter, Segoe UI, PingFang SC, ...) is absent, and those
// misses took about 170 ms of the first screen's layout. The page gets the
// stacks without the families the engine would pass over, which draws the
// same fonts without the misses.

#include <string>
#include <string_view>

namespace qelvo::desktop {

// A style sheet that sets the font-stack tokens declared in `themeCss`
// ("--sans", "--mono") on :root again, without the named families that are
// not installed. Generic families and keywords always stay.
std::string installedFontStacks(std::string_view themeCss);

}  // namespace qelvo::desktop
