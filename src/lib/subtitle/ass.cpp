#include "lib/subtitle/ass.h"

#include <charconv>
#include <cstring>
#include <limits>

#include "lib/subtitle/ass_fields.h"
#include "lib/subtitle/event_order.h"
#include "lib/subtitle/text_lines.h"
#include "lib/subtitle/time_code.h"
#include "lib/subtitle/time_code_parts.h"
#include "lib/text/trim.h"
#include "records/ids.h"

namespace qelvo::subtitle {
namespace {

using detail::forEachField;
using detail::leadingInt;

enum class Section { None, Styles, Events };

// Positions of the kept columns in the events' "Format:" list (npos when absent).
struct Columns {
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t layer = none, start = none, end = none, style = none, text = none;
};

Columns readColumns(std::string_view list) {
    Columns c;
    forEachField(list, [&](std::size_t i, std::string_view name, std::size_t) {
        name = text::trim(name);
        auto take = [&](std::size_t& slot, std::string_view key) {
            if (slot == Columns::none && detail::equalsLowerAscii(name, key)) slot = i;
        };
        take(c.layer, "layer");
        take(c.start, "start");
        take(c.end, "end");
        take(c.style, "style");
        take(c.text, "text");
        return true;
    });
    return c;
}

void readStyle(std::string_view fields, std::vector<state::SubStyle>& styles) {
    state::SubStyle s;
    std::size_t count = 0;
    forEachField(fields, [&](std::size_t i, std::string_view f, std::size_t) {
        f = text::trim(f);
        count = i + 1;
        switch (i + 1) {
            case 1:
                s.name.assign(f);
                break;
            case 2:
                s.fontname.assign(f.empty() ? "Arial" : f);
                break;
            case 3: {
                int size = leadingInt(f).value_or(0);
                s.fontsize = size != 0 ? size : 48;
                break;
            }
            case 4:
                s.primaryColour.assign(f.empty() ? "&H00FFFFFF" : f);
                break;
            case 8:
                s.bold = f.find("-1") != std::string_view::npos;
                break;
            case 9:
                s.italic = f.find("-1") != std::string_view::npos;
                break;
            case 19: {
                int a = leadingInt(f).value_or(0);
                s.alignment = a != 0 ? a : 2;
                break;
            }
            default:
                break;
        }
        return true;
    });
    if (count >= 4) styles.push_back(std::move(s));
}

// "\N" and "\n" are line breaks; every other backslash sequence stays.
void assignText(std::string& out, std::string_view text) {
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t slash; (slash = detail::findByte(text, pos, '\\')) != text.size();) {
        if (slash + 1 < text.size() && (text[slash + 1] == 'N' || text[slash + 1] == 'n')) {
            out.append(text.data() + pos, slash - pos).push_back('\n');
            pos = slash + 2;
        } else {
            out.append(text.data() + pos, slash + 1 - pos);
            pos = slash + 1;
        }
    }
    out.append(text.data() + pos, text.size() - pos);
}

void readDialogue(std::string_view fields, const Columns& cols, std::vector<state::SubtitleEvent>& events) {
    std::string_view layer, start, end, style, text;
    std::size_t last = 0;
    for (std::size_t c : {cols.layer, cols.start, cols.end, cols.style, cols.text})
        if (c != Columns::none && c > last) last = c;
    forEachField(fields, [&](std::size_t i, std::string_view f, std::size_t offset) {
        if (i == cols.layer) layer = text::trim(f);
        if (i == cols.start) start = text::trim(f);
        if (i == cols.end) end = text::trim(f);
        if (i == cols.style) style = text::trim(f);
        if (i == cols.text) text = fields.substr(offset);  // to the end of the line, commas included
        if (cols.text == Columns::none) {
            text = f;  // the last field, once all are seen
            return true;
        }
        return i < last;
    });
    std::string converted;
    assignText(converted, text);
    events.push_back(state::SubtitleEvent{
        state::newId("a"), parseAssTime(start), parseAssTime(end), std::move(converted),
        style.empty() ? std::string("Default") : std::string(style), leadingInt(layer).value_or(0)});
}

}  // namespace

state::SubStyle defaultStyle() {
    return state::SubStyle{"Default", "Microsoft YaHei", 48, "&H00FFFFFF", false, false, 2};
}

state::SubtitleDoc parseAss(std::string_view text) {
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr = detail::withoutCarriageReturns(text);
        text = withoutCr;
    }
    state::SubtitleDoc doc;
    doc.name = "imported.ass";
    doc.format = "ass";
    std::vector<state::SubtitleEvent> events;
    events.reserve(text.size() / 96 + 1);
    Section section = Section::None;
    bool haveColumns = false;
    Columns columns;
    detail::forEachLine(text, [&](std::string_view line, std::size_t) {
        line = text::trim(line);
        if (line.empty()) return;
        if (line[0] == '[') {
            section = detail::containsLowerAscii(line, "styles")   ? Section::Styles
                      : detail::containsLowerAscii(line, "events") ? Section::Events
                                                                   : Section::None;
        } else if (section == Section::Styles) {
            if (line.starts_with("Style:")) readStyle(line.substr(6), doc.styles);
        } else if (section == Section::Events) {
            // The column list stays in force across later sections until replaced.
            if (line.starts_with("Format:")) {
                columns = readColumns(line.substr(7));
                haveColumns = true;
            } else if (haveColumns && line.starts_with("Dialogue:")) {
                readDialogue(line.substr(9), columns, events);
            }
        }
    });
    if (doc.styles.empty()) doc.styles.push_back(defaultStyle());
    doc.events = state::SharedList(std::move(events));
    return doc;
}

namespace {

constexpr std::string_view scriptHead =
    "[Script Info]\n"
    "Title: ";
constexpr std::string_view stylesHead =
    "\nScriptType: v4.00+\n"
    "WrapStyle: 2\n"
    "ScaledBorderAndShadow: yes\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
constexpr std::string_view eventsHead =
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
constexpr std::string_view dialogueHead = "Dialogue: ";
constexpr std::string_view dialogueMiddle = ",,0,0,0,,";

void appendInt(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendStyle(std::string& out, const state::SubStyle& s) {
    out.append("Style: ").append(s.name).push_back(',');
    out.append(s.fontname).push_back(',');
    appendInt(out, s.fontsize);
    out.push_back(',');
    out.append(s.primaryColour).append(",&H000000FF,&H00000000,&H00000000,");
    out.append(s.bold ? "-1," : "0,").append(s.italic ? "-1," : "0,");
    out.append("0,0,100,100,0,0,1,2,0,");
    appendInt(out, s.alignment != 0 ? s.alignment : 2);
    out.append(",20,20,20,1\n");
}

std::string_view styleOf(const state::SubtitleEvent& e) {
    return e.style && !e.style->empty() ? std::string_view(*e.style) : std::string_view("Default");
}

char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

}  // namespace

std::string writeAss(const state::SubtitleDoc& doc) {
    std::string out;
    out.append(scriptHead).append(doc.name).append(stylesHead);
    for (const auto& s : doc.styles) appendStyle(out, s);
    out.append(eventsHead);

    auto order = detail::byStart(doc.events);
    std::size_t size = 0;
    for (const auto* e : order) {
        char layer[16];
        auto layerEnd = std::to_chars(layer, layer + sizeof layer, e->layer.value_or(0)).ptr;
        std::size_t lineFeeds = 0;
        for (const char *p = e->text.data(), *end = p + e->text.size();
             (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p)
            ++lineFeeds;
        size += dialogueHead.size() + static_cast<std::size_t>(layerEnd - layer) + 1 +
                detail::AssTime(e->start).length() + 1 + detail::AssTime(e->end).length() + 1 +
                styleOf(*e).size() + dialogueMiddle.size() + e->text.size() + lineFeeds + 1;
    }
    std::size_t head = out.size();
    out.resize(head + size);
    char* p = out.data() + head;
    for (const auto* e : order) {
        p = put(p, dialogueHead);
        p = std::to_chars(p, p + 16, e->layer.value_or(0)).ptr;
        *p++ = ',';
        p = detail::AssTime(e->start).write(p);
        *p++ = ',';
        p = detail::AssTime(e->end).write(p);
        *p++ = ',';
        p = put(p, styleOf(*e));
        p = put(p, dialogueMiddle);
        for (char c : e->text) {
            if (c == '\n') {
                *p++ = '\\';
                *p++ = 'N';
            } else {
                *p++ = c;
            }
        }
        *p++ = '\n';
    }
    return out;
}

}  // namespace qelvo::subtitle
