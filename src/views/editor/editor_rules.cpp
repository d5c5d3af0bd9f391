/*
 * Holds the editor's calculations apart from its page and store: it reads typed fields into
 * numbers, derives the line table's cells, keeps lines sorted and builds export files. The
 * functions keep no state between calls and leave the documents and lists they are given
 * unchanged, returning new values instead. Bad input comes back as an empty optional, a 0 or a
 * default name, never as an exception thrown here.
 */
#include "editor_rules.h"

#include "lib/subtitle/ass.h"
#include "lib/subtitle/line_checks.h"
#include "lib/subtitle/read_text.h"
#include "lib/subtitle/srt.h"
#include "lib/text/trim.h"
#include "records/ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qelvo::views::editor {

namespace {

// Compares directly because std::isdigit is undefined for negative char values, which UTF-8 bytes
// can be.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `min` to `max` digits at `at`; nothing when there are fewer.
std::optional<int> digits(std::string_view s, std::size_t& at, std::size_t min, std::size_t max) {
    // `at` moves past the digits read even when they are too few. Callers ask for at most three,
    // so the int cannot overflow.
    std::size_t start = at;
    int value = 0;
    while (at < s.size() && at - start < max && isDigit(s[at])) value = value * 10 + (s[at++] - '0');
    if (at - start < min) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> parseTimeCodeField(std::string_view text) {
    std::string_view s = text::trimBothEnds(text);
    std::size_t at = 0;
    // Reads one number and the separator after it. Where a comma is due, a full stop passes too.
    auto part = [&](char after) -> std::optional<int> {
        auto v = digits(s, at, 1, 2);
        if (!v || at >= s.size() || (s[at] != after && !(after == ',' && s[at] == '.'))) return std::nullopt;
        ++at;
        return v;
    };
    auto hours = part(':');
    // Each part is read only if the one before succeeded, since all of them share `at`.
    auto minutes = hours ? part(':') : std::nullopt;
    auto seconds = minutes ? part(',') : std::nullopt;
    auto millis = seconds ? digits(s, at, 1, 3) : std::nullopt;
    // Anything left over refuses the field: in "0:00:01,1234" the fourth digit remains unread.
    if (!millis || at != s.size()) return std::nullopt;
    // "1:02:03,5" gives 3600000 + 120000 + 3000 + 5 = 3723005.
    return *hours * 3600000.0 + *minutes * 60000.0 + *seconds * 1000.0 + *millis;
}

std::string durationText(double start, double end) {
    const double length = end - start;
    // Written as a negation so that a NaN length also shows the dash.
    if (!(length > 0)) return "—";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2fs", length / 1000.0);
    return buf;
}

LineWarning lineWarning(std::string_view text, double start, double end) {
    const double cps = subtitle::charsPerSecond(text, end - start);
    // The unrounded rate decides: exactly 18 passes, while 18.04 is flagged and reads "CPS 18.0".
    const bool fast = cps > 18;
    const bool longLine = subtitle::hasLongLine(text);
    LineWarning w;
    w.flagged = fast || longLine;
    if (longLine) w.tag = "行长 ";
    if (fast) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "CPS %.1f", cps);
        w.tag += buf;
    }
    return w;
}

state::SharedList<state::SubtitleEvent> sortedLines(const state::SharedList<state::SubtitleEvent>& events) {
    state::SharedList<state::SubtitleEvent> sorted = events;
    sorted.sortBy([](const state::SubtitleEvent& e) { return e.start; });
    return sorted;
}

state::SharedList<state::SubtitleEvent> sortedLines(
    const state::SharedList<state::SubtitleEvent>& events,
    const state::SharedList<state::SubtitleEvent>& before,
    const state::SharedList<state::SubtitleEvent>& sortedBefore) {
    using Row = state::SharedList<state::SubtitleEvent>::Row;
    constexpr std::size_t fewLines = 8;
    // A different count means lines were added or removed, so the old order cannot be reused.
    if (events.size() != before.size() || sortedBefore.size() != before.size()) return sortedLines(events);
    std::vector<std::pair<const state::SubtitleEvent*, Row>> swaps;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events.row(i) == before.row(i)) continue;
        // A moved start, or a ninth changed line, falls back to a full sort.
        if (!(events[i].start == before[i].start) || swaps.size() == fewLines) return sortedLines(events);
        // The old record's address finds its place in the sorted list; `before` keeps that record
        // alive meanwhile.
        swaps.emplace_back(before.row(i).get(), events.row(i));
    }
    // Only the chunks holding a changed line are copied.
    auto sorted = sortedBefore;
    // With one line edited out of 1000, this pass sets a single row and sorts nothing.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (const auto& [old, now] : swaps)
            if (sortedBefore.row(i).get() == old) sorted.setRow(i, now);
    return sorted;
}

state::SubtitleEvent newLine(const state::SubtitleDoc& doc) {
    state::SubtitleEvent line;
    line.id = state::newId();
    // Last in document order, not in time: if that line ends at 5000, the new one runs from 5000
    // to 7000.
    line.start = doc.events.empty() ? 0 : doc.events.back().end;
    line.end = line.start + 2000;
    if (!doc.styles.empty()) line.style = doc.styles.front().name;
    return line;
}

std::string pastedName(std::string_view text) {
    return subtitle::looksLikeAss(text) ? "pasted.ass" : "pasted.srt";
}

double numberFieldValue(std::string_view text) {
    std::string s(text::trimBothEnds(text));
    if (s.empty()) return 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The number must take up the whole text: "12abc" reads as 0, not 12, and "1e999" overflows to
    // infinity and also reads as 0.
    return end == s.c_str() + s.size() && std::isfinite(v) ? v : 0;
}

bool acceptedScaleFactor(double factor) { return std::isfinite(factor) && factor > 0; }

std::string exportBaseName(std::string_view name) {
    std::string base(name.empty() ? std::string_view("subtitle") : name);
    auto dot = base.rfind('.');
    // "a.b.srt" becomes "a.b" and ".srt" becomes empty, hence the fallback below. A dot at the
    // very end is no extension and stays.
    if (dot != std::string::npos && dot + 1 < base.size()) base.erase(dot);
    return base.empty() ? "subtitle" : base;
}

std::string exportText(const state::SubtitleDoc& doc) {
    // Any format other than "ass" is written as SRT.
    return doc.format == "ass" ? subtitle::writeAss(doc) : subtitle::writeSrt(doc.events);
}

ExportFile exportFile(const state::SubtitleDoc& doc, std::string_view extension) {
    ExportFile file{exportBaseName(doc.name) + "." + std::string(extension), "\xEF\xBB\xBF"};
    if (extension == "ass") {
        if (doc.styles.empty()) {
            // The default style goes into a copy, so exporting does not change the document.
            state::SubtitleDoc withDefault = doc;
            withDefault.styles = {subtitle::defaultStyle()};
            file.bytes += subtitle::writeAss(withDefault);
        } else {
            file.bytes += subtitle::writeAss(doc);
        }
    } else {
        file.bytes += subtitle::writeSrt(doc.events);
    }
    return file;
}

}  // namespace qelvo::views::editor
