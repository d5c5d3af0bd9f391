// The subtitle subcommands: parse, convert, shift, scale, check.

#include <algorithm>
#include <cmath>

#include "arguments.h"
#include "command.h"
#include "input.h"
#include "lib/subtitle/ass.h"
#include "lib/subtitle/line_checks.h"
#include "lib/subtitle/srt.h"
#include "lib/subtitle/timing.h"
#include "state/json.h"

namespace qelvo::cli {
namespace {

using state::Json;

// The limit itself passes: 18 is not flagged, 18.5 is.
constexpr double maxCharsPerSecond = 18;
constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// With the replace handler, invalid UTF-8 becomes a replacement character; the default handler
// would throw and the command would print nothing.
void printJson(const Json& j) {
    // Texts are valid UTF-8 after decoding; a file name need not be.
    writeOut(j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// Whole milliseconds print as integers, as in the stored form.
Json millis(double v) {
    // 1500.0 becomes 1500 while 1500.5 stays a double. The bound is 2^53, up to which a double
    // holds every whole number exactly, and it keeps the cast within int64 range.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return static_cast<std::int64_t>(v);
    return v;
}

// The document in its own format.
std::string writeOwnFormat(const state::SubtitleDoc& doc) {
    // Only the exact format "ass" selects the ASS writer; other values are written as SRT, which
    // takes the events alone.
    return doc.format == "ass" ? subtitle::writeAss(doc) : subtitle::writeSrt(doc.events);
}

}  // namespace

int parseCommand(const Args& args) {
    auto a = parseArgs(args, {"--encoding"}, {}, 1);
    Json doc = state::toJson(readDocument(a, a.positional[0]));
    doc.erase("id");  // a file read is no team's document and has none
    printJson(doc);
    return 0;
}

int convertCommand(const Args& args) {
    auto a = parseArgs(args, {"--to", "--encoding"}, {"--bom"}, 1);
    auto to = a.values.find("--to");
    // The target format is checked before the document is read, so a usage error does not wait for
    // or use up standard input.
    if (to == a.values.end()) throw UsageError("convert needs --to srt or --to ass");
    if (to->second != "srt" && to->second != "ass")
        throw UsageError("--to must be srt or ass, got: " + to->second);
    auto doc = readDocument(a, a.positional[0]);
    std::string text;
    if (to->second == "srt") {
        text = subtitle::writeSrt(doc.events);
    } else {
        // As the editor's export: a document without styles gets the default one.
        if (doc.styles.empty()) doc.styles.push_back(subtitle::defaultStyle());
        text = subtitle::writeAss(doc);
    }
    // The mark goes in front of the finished text, whichever format was written.
    if (a.has("--bom")) text.insert(0, utf8Bom);
    writeOut(text);
    return 0;
}

int shiftCommand(const Args& args) {
    auto a = parseArgs(args, {"--encoding"}, {}, 2);
    // The number is parsed before the file is read. A negative amount such as -500 arrives as a
    // positional value because only words starting with "--" are options.
    double amount = parseNumber(a.positional[0], "MS");
    auto doc = readDocument(a, a.positional[1]);
    doc.events = subtitle::shiftEvents(doc.events, amount);
    writeOut(writeOwnFormat(doc));
    return 0;
}

int scaleCommand(const Args& args) {
    auto a = parseArgs(args, {"--anchor", "--encoding"}, {}, 2);
    double factor = parseNumber(a.positional[0], "FACTOR");
    auto anchor = a.values.find("--anchor");
    // Without --anchor the scaling is anchored at 0 ms.
    double anchorMs = anchor == a.values.end() ? 0 : parseNumber(anchor->second, "--anchor");
    auto doc = readDocument(a, a.positional[1]);
    doc.events = subtitle::scaleEvents(doc.events, factor, anchorMs);
    writeOut(writeOwnFormat(doc));
    return 0;
}

int checkCommand(const Args& args) {
    auto a = parseArgs(args, {"--encoding"}, {}, 1);
    auto doc = readDocument(a, a.positional[0]);
    // The report runs by start time, whatever the order of the lines in the file.
    doc.events.sortBy([](const state::SubtitleEvent& e) { return e.start; });
    Json out = Json::array();
    for (const auto& e : doc.events) {
        // An event with no comment mark counts as dialogue.
        if (e.comment.value_or(false)) continue;  // a note, not dialogue
        double cps = subtitle::charsPerSecond(e.text, e.end - e.start);
        bool longLine = subtitle::hasLongLine(e.text);
        // Either reason flags a line: a cps of 12 with a long line is flagged as well. The command
        // returns 0 even when lines are flagged, so a script has to read the field.
        out.push_back({{"start", millis(e.start)},
                       {"end", millis(e.end)},
                       {"text", e.text},
                       {"cps", cps},
                       {"longLine", longLine},
                       {"flagged", cps > maxCharsPerSecond || longLine}});
    }
    printJson(out);
    return 0;
}

}  // namespace qelvo::cli
