/*
 * Turns a Range header into a first byte and a length, so that a part never reaches past the
 * file's end.
 */
#include "byte_range.h"

#include <charconv>
#include <optional>

namespace qelvo::desktop {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be digits that fit 64 bits; a sign, a space or an overflow gives
    // nothing.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

ByteRange byteRange(std::string_view header, std::uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    if (!header.starts_with(unit)) return {};
    auto spec = header.substr(unit.size());
    auto dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos) return {};
    auto from = spec.substr(0, dash), to = spec.substr(dash + 1);
    if (from.empty()) {
        auto suffix = number(to);
        if (!suffix) return {};
        if (*suffix == 0 || size == 0) return {ByteRange::Unsatisfiable};
        // A suffix longer than the file means all of it: "-500" of 200 bytes starts at 0 with
        // length 200.
        auto length = std::min(*suffix, size);
        return {ByteRange::Part, size - length, length};
    }
    auto first = number(from);
    auto last = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(to);
    if (!first || !last || *last < *first) return {};
    // This also turns away an empty file, so size - 1 below cannot wrap.
    if (*first >= size) return {ByteRange::Unsatisfiable};
    return {ByteRange::Part, *first, std::min(*last, size - 1) - *first + 1};
}

}  // namespace qelvo::desktop
