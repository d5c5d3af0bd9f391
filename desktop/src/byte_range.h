#pragma once
// The byte range a request's Range header asks of a file of a given size.

#include <cstdint>
#include <string_view>

namespace qelvo::desktop {

struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    std::uint64_t first = 0, length = 0;  // for Part
};

// One range "bytes=A-B", "bytes=A-" or "bytes=-N", its end held to the
// file's end. Anything else (no header, several ranges, another unit, a
// malformed header) asks for the whole file, as a server may answer any
// Range header it does not take with the whole file. A range starting at or
// past the end, or an empty suffix, cannot be satisfied.
ByteRange byteRange(std::string_view header, std::uint64_t size);

}  // namespace qelvo::desktop
