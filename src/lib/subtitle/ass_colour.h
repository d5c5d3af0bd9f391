#pragma once
// Colours between the interface's #RRGGBB and ASS's &HAABBGGRR.

#include <string>
#include <string_view>

namespace qelvo::subtitle {

// "#RRGGBB" -> "&H00BBGGRR"; anything else gives "&H00FFFFFF".
std::string toAssColour(std::string_view hex);
// "&HAABBGGRR" -> "#RRGGBB" (alpha dropped); anything else gives "#FFFFFF".
std::string fromAssColour(std::string_view ass);

}  // namespace qelvo::subtitle
