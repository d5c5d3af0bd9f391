#include "lib/subtitle/ass.h"

#include <cctype>
#include <limits>

#include "lib/subtitle/ass_fields.h"
#include "lib/subtitle/ass_style.h"
#include "lib/subtitle/text_lines.h"
#include "lib/subtitle/time_code.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "records/ids.h"

namespace qelvo::subtitle {
namespace {

using detail::forEachField;
using detail::leadingInt;

enum class Section { None, Styles, Events };

Section sectionOf(std::string_view header) {
    return text::containsLowerAscii(header, "styles")   ? Section::Styles
           : text::containsLowerAscii(header, "events") ? Section::Events
                                                        : Section::None;
}

// Embedded files are uuencoded, and a line of their data may begin with "[":
// within them only a plain "[Name]" line starts a section.
bool embedsFiles(std::string_view header) {
    return text::equalsLowerAscii(header, "[fonts]") || text::equalsLowerAscii(header, "[graphics]");
}

bool isHeader(std::string_view line, bool inEmbeddedFiles) {
    if (line.empty() || line[0] != '[') return false;
    if (!inEmbeddedFiles) return true;
    if (line.size() < 3 || line.back() != ']') return false;
    for (char c : line.substr(1, line.size() - 2))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '+') return false;
    return true;
}

// Positions of the read columns in the events' "Format:" list (none when absent).
struct Columns {
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t layer = none, start = none, end = none, style = none, name = none, marginL = none,
                marginR = none, marginV = none, effect = none, text = none;
    std::size_t last = 0;  // the highest position of a column read before the text
};

Columns readColumns(std::string_view list) {
    Columns c;
    forEachField(list, [&](std::size_t i, std::string_view name, std::size_t) {
        name = text::trim(name);
        auto take = [&](std::size_t& slot, std::string_view key) {
            if (slot == Columns::none && text::equalsLowerAscii(name, key)) slot = i;
        };
        take(c.layer, "layer");
        take(c.start, "start");
        take(c.end, "end");
        take(c.style, "style");
        take(c.name, "name");
        take(c.marginL, "marginl");
        take(c.marginR, "marginr");
        take(c.marginV, "marginv");
        take(c.effect, "effect");
        take(c.text, "text");
        return true;
    });
    for (std::size_t p :
         {c.layer, c.start, c.end, c.style, c.name, c.marginL, c.marginR, c.marginV, c.effect, c.text})
        if (p != Columns::none && p > c.last) c.last = p;
    return c;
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

// A kept column is stored only when it differs from what the writer puts there anyway.
void keep(std::optional<std::string>& slot, std::string_view value, std::string_view writersOwn) {
    if (value != writersOwn) slot.emplace(value);
}

void readEvent(std::string_view fields, const Columns& cols, bool comment,
               std::vector<state::SubtitleEvent>& events) {
    std::string_view layer, start, end, style, text, name, marginL, marginR, marginV, effect;
    forEachField(fields, [&](std::size_t i, std::string_view f, std::size_t offset) {
        if (i == cols.text) {
            text = fields.substr(offset);  // to the end of the line, commas included
        } else if (i == cols.start) {
            start = text::trim(f);
        } else if (i == cols.end) {
            end = text::trim(f);
        } else if (i == cols.style) {
            style = text::trim(f);
        } else if (i == cols.layer) {
            layer = text::trim(f);
        } else if (i == cols.name) {
            name = f;
        } else if (i == cols.marginL) {
            marginL = f;
        } else if (i == cols.marginR) {
            marginR = f;
        } else if (i == cols.marginV) {
            marginV = f;
        } else if (i == cols.effect) {
            effect = f;
        }
        if (cols.text == Columns::none) {
            text = f;  // the last field, once all are seen
            return true;
        }
        return i < cols.last;
    });
    std::string converted;
    assignText(converted, text);
    state::SubtitleEvent e{state::newId("a"),
                           parseAssTime(start),
                           parseAssTime(end),
                           std::move(converted),
                           style.empty() ? std::string("Default") : std::string(style),
                           leadingInt(layer).value_or(0)};
    // Nearly every line holds the writer's own values: they are trimmed only when they are not plainly those.
    if (!name.empty() || marginL != "0" || marginR != "0" || marginV != "0" || !effect.empty()) {
        for (std::string_view* column : {&name, &marginL, &marginR, &marginV, &effect})
            *column = text::trim(*column);
        state::LineColumns kept;
        keep(kept.actor, name, "");
        keep(kept.marginL, marginL, "0");
        keep(kept.marginR, marginR, "0");
        keep(kept.marginV, marginV, "0");
        keep(kept.effect, effect, "");
        if (kept.actor || kept.marginL || kept.marginR || kept.marginV || kept.effect)
            e.columns = state::share(std::move(kept));
    }
    if (comment) e.comment = true;
    events.push_back(std::move(e));
}

// The lines of a section kept as read: a stretch of the source from its first
// line to its last that is not blank (blank lines inside stay), taken in one
// piece when the section ends, so an embedded font of megabytes is copied once.
struct VerbatimText {
    std::size_t begin = std::string_view::npos, end = 0;
    void add(std::string_view line, std::size_t offset) {
        if (begin == std::string_view::npos) begin = offset;
        if (!text::isBlank(line)) end = offset + line.size();
    }
    void finish(std::string_view source, std::vector<state::SubSection>& sections) {
        if (begin != std::string_view::npos && end > begin)
            sections.back().text.assign(source.substr(begin, end - begin)).push_back('\n');
        *this = {};
    }
};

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
    std::vector<state::SubSection> sections;
    bool keepSections = false;  // a section other than styles and events was read
    Section section = Section::None;
    VerbatimText verbatim;
    bool haveColumns = false;
    Columns columns;
    detail::forEachLine(text, [&](std::string_view raw, std::size_t offset) {
        std::string_view line = text::trim(raw);
        if (isHeader(line, !sections.empty() && embedsFiles(sections.back().name))) {
            if (!sections.empty()) verbatim.finish(text, sections);
            section = sectionOf(line);
            keepSections |= section == Section::None;
            sections.push_back({std::string(line), {}});
        } else if (sections.empty()) {
            // Lines before the first header belong to no section.
        } else if (section == Section::None) {
            verbatim.add(raw, offset);
        } else if (line.empty()) {
        } else if (section == Section::Styles) {
            if (line.starts_with("Style:")) {
                if (auto s = detail::readStyleLine(line.substr(6))) doc.styles.push_back(std::move(*s));
            } else if (line.starts_with("Format:") && sections.back().text.empty()) {
                sections.back().text.append(line).push_back('\n');
            }
        } else {
            // The column list stays in force across later sections until replaced.
            if (line.starts_with("Format:")) {
                columns = readColumns(line.substr(7));
                haveColumns = true;
            } else if (haveColumns && line.starts_with("Dialogue:")) {
                readEvent(line.substr(9), columns, false, events);
            } else if (haveColumns && line.starts_with("Comment:")) {
                readEvent(line.substr(8), columns, true, events);
            }
        }
    });
    if (!sections.empty()) verbatim.finish(text, sections);
    if (doc.styles.empty()) doc.styles.push_back(defaultStyle());
    doc.events = state::SharedList(std::move(events));
    if (keepSections) doc.sections = std::move(sections);
    return doc;
}

}  // namespace qelvo::subtitle
