// The ASS writer. A document read from a script is written from its kept
// sections, in their order, with its styles and events in place of the rows
// read; what a document does not have (any part, for one made from SRT or
// pasted dialogue) gets the fixed form.
#include <array>
#include <charconv>
#include <cstring>

#include "lib/subtitle/ass.h"
#include "lib/subtitle/ass_fields.h"
#include "lib/subtitle/ass_style.h"
#include "lib/subtitle/event_order.h"
#include "lib/subtitle/time_code_parts.h"
#include "lib/text/ascii_case.h"

namespace qelvo::subtitle {
namespace {

// The section header and the title are put before this by the callers, since the title comes from
// the document.
constexpr std::string_view fixedScriptInfo =
    "ScriptType: v4.00+\n"
    "WrapStyle: 2\n"
    "ScaledBorderAndShadow: yes\n";
constexpr std::string_view fixedStylesFormat =
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
// Rows are written in this column order whatever order the script had, so this line must precede
// them and agree with EventRow::write.
constexpr std::string_view eventsFormat =
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

std::string_view styleOf(const state::SubtitleEvent& e) {
    return e.style && !e.style->empty() ? std::string_view(*e.style) : std::string_view("Default");
}

// The kept column `field` of a line, or the writer's own value.
std::string_view keptOr(const state::SubtitleEvent& e, std::optional<std::string> state::LineColumns::*field,
                        std::string_view writersOwn) {
    // The returned view points into the event or to the caller's text; neither may go away while
    // the row is being built.
    if (!e.columns || !(e.columns.get()->*field)) return writersOwn;
    return *(e.columns.get()->*field);
}

// Copies without a bounds check: the caller has already made room. An empty view may hold a null
// pointer, which memcpy must not be given.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// One event's row, measured first and then written into place.
struct EventRow {
    const state::SubtitleEvent& e;
    std::array<std::string_view, 5> columns() const {
        using C = state::LineColumns;
        return {keptOr(e, &C::actor, ""), keptOr(e, &C::marginL, "0"), keptOr(e, &C::marginR, "0"),
                keptOr(e, &C::marginV, "0"), keptOr(e, &C::effect, "")};
    }
    std::string_view kind() const { return e.comment.value_or(false) ? "Comment: " : "Dialogue: "; }
    // The columns between Style and Text, each with its comma.
    std::size_t middleSize() const {
        // Each of the five columns brings the comma after it; the comma between the style and the
        // first of them is counted in size().
        if (!e.columns) return 5 + 3;  // ",,0,0,0,"
        std::size_t size = 5;
        for (std::string_view column : columns()) size += column.size();
        return size;
    }
    // Must return exactly the number of bytes write() produces, because appendEvents reserves the
    // space from this sum and write() checks nothing. A change to one needs the same change in the
    // other.
    std::size_t size() const {
        char layer[16];
        auto layerEnd = std::to_chars(layer, layer + sizeof layer, e.layer.value_or(0)).ptr;
        std::size_t lineFeeds = 0;
        // Each line feed in the text goes out as the two characters "\N", so it costs one byte
        // more: "a", line feed, "b" takes 4 bytes instead of 3.
        for (const char *p = e.text.data(), *end = p + e.text.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
            ++lineFeeds;
        return kind().size() + static_cast<std::size_t>(layerEnd - layer) + 1 +
               detail::AssTime(e.start).length() + 1 + detail::AssTime(e.end).length() + 1 +
               styleOf(e).size() + 1 + middleSize() + e.text.size() + lineFeeds + 1;
    }
    char* write(char* p) const {
        p = put(p, kind());
        // The limit of 16 is only an upper bound for to_chars; size() has counted the digits
        // really written.
        p = std::to_chars(p, p + 16, e.layer.value_or(0)).ptr;
        *p++ = ',';
        p = detail::AssTime(e.start).write(p);
        *p++ = ',';
        p = detail::AssTime(e.end).write(p);
        *p++ = ',';
        p = put(p, styleOf(e));
        for (std::string_view column : columns()) {
            *p++ = ',';
            p = put(p, column);
        }
        *p++ = ',';
        // Undoes the reader's conversion of line breaks. Other backslash sequences were left in
        // the text and pass through unchanged.
        for (char c : e.text) {
            if (c == '\n') {
                *p++ = '\\';
                *p++ = 'N';
            } else {
                *p++ = c;
            }
        }
        *p++ = '\n';
        return p;
    }
};

void appendEvents(std::string& out, const std::vector<const state::SubtitleEvent*>& order) {
    std::size_t size = 0;
    for (const auto* e : order) size += EventRow{*e}.size();
    std::size_t head = out.size();
    // The string grows once for all rows, and the write pointer is taken only afterwards, since
    // resizing may move the buffer.
    out.resize(head + size);
    char* p = out.data() + head;
    for (const auto* e : order) p = EventRow{*e}.write(p);
}

void appendStyles(std::string& out, std::string_view header, std::string_view format,
                  const state::SubtitleDoc& doc) {
    out.append(header).push_back('\n');
    // The kept "Format:" line goes with the kept style columns, which are written at the positions
    // they were read from. Both forms end with their own line feed.
    out.append(format.empty() ? fixedStylesFormat : format);
    for (const auto& s : doc.styles) detail::appendStyleLine(out, s);
}

// A script read from a file keeps the order of its lines; one made here is sorted by start.
std::vector<const state::SubtitleEvent*> inDocumentOrder(
    const state::SharedList<state::SubtitleEvent>& events) {
    // The pointers refer to the list's own elements, so the list must outlive the result and stay
    // unchanged.
    std::vector<const state::SubtitleEvent*> order;
    order.reserve(events.size());
    for (const auto& e : events) order.push_back(&e);
    return order;
}

void appendFixedScript(std::string& out, const state::SubtitleDoc& doc) {
    out.append("[Script Info]\nTitle: ").append(doc.name).push_back('\n');
    // The constant already ends its last line, so the extra line feed makes the blank line before
    // the styles.
    out.append(fixedScriptInfo).push_back('\n');
    appendStyles(out, "[V4+ Styles]", {}, doc);
    out.append("\n[Events]\n").append(eventsFormat);
    appendEvents(out, detail::byStart(doc.events));
}

// Walks the kept sections once and puts the document's styles and events at the first section of
// each sort. The two flags make sure that each is written exactly once, even when the script had
// no section for it or several.
void appendKeptScript(std::string& out, const state::SubtitleDoc& doc,
                      const std::vector<state::SubSection>& sections) {
    bool hasScriptInfo = false, stylesDone = false, eventsDone = false;
    // Looked up before the loop, because a missing script info section has to be written ahead of
    // everything else.
    for (const auto& s : sections) hasScriptInfo |= text::equalsLowerAscii(s.name, "[script info]");
    auto separate = [&] {
        // Each section written so far ends with a line feed, so one more leaves a blank line; the
        // output never starts with one.
        if (!out.empty()) out.push_back('\n');
    };
    if (!hasScriptInfo)
        out.append("[Script Info]\nTitle: ").append(doc.name).append("\n").append(fixedScriptInfo);
    for (const auto& s : sections) {
        // The same test and precedence as in the reader: a name containing both words counts as
        // styles.
        bool styles = text::containsLowerAscii(s.name, "styles");
        bool events = !styles && text::containsLowerAscii(s.name, "events");
        // Styles always come before the events. With sections in the order events, styles, the
        // rows go under a new "[V4+ Styles]" header first, and the later styles section keeps only
        // its name and kept text.
        if (events && !stylesDone) {
            separate();
            appendStyles(out, "[V4+ Styles]", {}, doc);
            stylesDone = true;
        }
        separate();
        if (styles && !stylesDone) {
            appendStyles(out, s.name, s.text, doc);
            stylesDone = true;
        } else if (events && !eventsDone) {
            out.append(s.name).push_back('\n');
            out.append(eventsFormat);
            appendEvents(out, inDocumentOrder(doc.events));
            eventsDone = true;
        } else {
            // A further styles or events section gave its rows to the first.
            out.append(s.name).push_back('\n');
            out.append(s.text);
        }
    }
    // Reached without styles only when there was no events section either, so the events added
    // below still follow them.
    if (!stylesDone) {
        separate();
        appendStyles(out, "[V4+ Styles]", {}, doc);
    }
    if (!eventsDone) {
        separate();
        out.append("[Events]\n").append(eventsFormat);
        appendEvents(out, inDocumentOrder(doc.events));
    }
}

}  // namespace

std::string writeAss(const state::SubtitleDoc& doc) {
    std::string out;
    // The reader keeps sections only if the script had one besides styles and events; a script
    // with just those two takes the fixed form and is sorted by start.
    if (doc.sections)
        appendKeptScript(out, doc, *doc.sections);
    else
        appendFixedScript(out, doc);
    return out;
}

}  // namespace qelvo::subtitle
