/*
 * Turns WebVTT text into subtitle events in one pass over its lines. parseVtt gathers lines into a
 * block until a blank one, then its finish step judges the block: the first is taken as the header
 * whatever it says, NOTE, STYLE and REGION are passed over, and the rest need a timing line first
 * or second. parseVttTime reads both times into milliseconds, and cueText cleans the text and
 * hands back the speaker. A block that does not read is dropped without an error, and reading goes
 * on with the next.
 */
#include "lib/subtitle/vtt.h"

#include <optional>

#include "lib/subtitle/text_lines.h"
#include "lib/text/trim.h"
#include "records/ids.h"

namespace qelvo::subtitle {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [hh:]mm:ss.ttt: hours of any length, two-digit minutes and seconds, three-digit milliseconds.
std::optional<double> parseVttTime(std::string_view s) {
    double parts[3] = {0, 0, 0};
    std::size_t count = 0, at = 0;
    for (;;) {
        std::size_t begin = at;
        double v = 0;
        while (at < s.size() && isDigit(s[at])) v = v * 10 + (s[at++] - '0');
        // An empty field fails here, and so does a fourth one, before it could be written past the
        // end of parts.
        if (at == begin || count == 3) return std::nullopt;
        parts[count++] = v;
        if (at < s.size() && s[at] == ':') {
            ++at;
            continue;
        }
        break;
    }
    if (count < 2 || at >= s.size() || s[at] != '.') return std::nullopt;
    std::size_t fraction = ++at;
    double ms = 0;
    while (at < s.size() && isDigit(s[at])) ms = ms * 10 + (s[at++] - '0');
    // Exactly three digits up to the end of the text, so ms is already in milliseconds and needs
    // no scaling.
    if (at - fraction != 3 || at != s.size()) return std::nullopt;
    // Minutes and seconds are counted from the last field, since hours may be absent: "01:02.500"
    // has count 2 and gives 60000 + 2000 + 500 = 62500.
    double hours = count == 3 ? parts[0] : 0, minutes = parts[count - 2], seconds = parts[count - 1];
    return hours * 3600000 + minutes * 60000 + seconds * 1000 + ms;
}

// The first word of `s` (up to white space).
std::string_view firstWord(std::string_view s) {
    s = text::trimStart(s);
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
    return s.substr(0, end);
}

// The keyword must stand as a whole word: "NOTE" and "NOTE x" match, "NOTES" does not.
bool startsBlock(std::string_view line, std::string_view keyword) {
    return line.starts_with(keyword) &&
           (line.size() == keyword.size() || line[keyword.size()] == ' ' || line[keyword.size()] == '\t');
}

// The cue text without voice, class, language and timestamp tags, with its
// entities decoded; `actor` takes the first voice's name.
std::string cueText(std::string_view raw, std::optional<std::string>& actor) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '<') {
            std::size_t close = raw.find('>', i);
            // A "<" that is never closed falls through and is copied as ordinary text.
            if (close != std::string_view::npos) {
                std::string_view tag = raw.substr(i + 1, close - i - 1);
                // Without its slash a closing tag meets the same tests as the opening one, so both
                // leave the text together.
                std::string_view name = tag.substr(tag.starts_with('/') ? 1 : 0);
                bool dropped = name.starts_with('v') || name.starts_with('c') || name.starts_with("lang") ||
                               (!name.empty() && isDigit(name[0]));
                // Only the first voice with a name sets the actor; later voice tags are just
                // dropped. Classes may precede the name: "<v.loud Ann>" gives "Ann".
                if (tag.starts_with('v') && (tag.size() == 1 || tag[1] == ' ' || tag[1] == '.') && !actor) {
                    std::size_t space = tag.find(' ');
                    if (space != std::string_view::npos) {
                        std::string_view who = text::trim(tag.substr(space + 1));
                        if (!who.empty()) actor.emplace(who);
                    }
                }
                // For a kept tag such as <i> only the "<" is copied in this turn, and the rest
                // follows as plain characters.
                if (dropped) {
                    i = close + 1;
                    continue;
                }
            }
        } else if (raw[i] == '&') {
            bool decoded = false;
            for (auto [entity, character] : {std::pair<std::string_view, std::string_view>{"&amp;", "&"},
                                             {"&lt;", "<"},
                                             {"&gt;", ">"},
                                             {"&nbsp;", "\u00A0"}}) {
                if (raw.substr(i).starts_with(entity)) {
                    out.append(character);
                    // Moving past the whole entity keeps the result from being decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        out.push_back(raw[i++]);
    }
    return out;
}

}  // namespace

bool looksLikeVtt(std::string_view text) {
    // trimStart also removes U+FEFF, so a byte order mark before the header does no harm.
    std::string_view head = text::trimStart(text);
    return head.starts_with("WEBVTT") &&
           (head.size() == 6 || head[6] == ' ' || head[6] == '\t' || head[6] == '\n' || head[6] == '\r');
}

state::SharedList<state::SubtitleEvent> parseVtt(std::string_view text) {
    // Declared at function level because text may become a view into it, and block holds views of
    // lines until the last finish.
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr = detail::withoutCarriageReturns(text);
        text = withoutCr;
    }
    std::vector<state::SubtitleEvent> events;
    std::vector<std::string_view> block;
    bool header = true;  // the first block is the header
    auto finish = [&] {
        // Blank lines in a row end here, before header is cleared, so those ahead of the header do
        // not use it up.
        if (block.empty()) return;
        bool skipped = header || startsBlock(block[0], "NOTE") || startsBlock(block[0], "STYLE") ||
                       startsBlock(block[0], "REGION");
        header = false;
        // An identifier line may stand before the timing line.
        std::size_t timing = block[0].find("-->") != std::string_view::npos ? 0 : 1;
        // The size test covers a block of one line without an arrow, where timing is 1 and there
        // is no second line.
        if (!skipped && timing < block.size() && block[timing].find("-->") != std::string_view::npos) {
            std::string_view line = block[timing];
            std::size_t arrow = line.find("-->");
            auto start = parseVttTime(text::trim(line.substr(0, arrow)));
            // Only the first word after the arrow is the time; settings such as "align:start" may
            // follow it.
            auto end = parseVttTime(firstWord(line.substr(arrow + 3)));
            if (start && end) {
                std::string raw;
                // The lines are joined before cueText runs, so a tag that opens on one line and
                // closes on the next is still seen whole.
                for (std::size_t i = timing + 1; i < block.size(); ++i) {
                    if (i > timing + 1) raw.push_back('\n');
                    raw.append(block[i]);
                }
                state::SubtitleEvent e{state::newId("s"), *start, *end, {}, std::nullopt, std::nullopt};
                std::optional<std::string> actor;
                e.text = cueText(raw, actor);
                if (actor) e.columns = state::share(state::LineColumns{std::move(actor), {}, {}, {}, {}});
                events.push_back(std::move(e));
            }
        }
        block.clear();
    };
    detail::forEachLine(text, [&](std::string_view line, std::size_t) {
        if (text::isBlank(line))
            finish();
        else
            block.push_back(line);
    });
    // The last cue may have no blank line after it, so its block is still waiting here.
    finish();
    return state::SharedList(std::move(events));
}

}  // namespace qelvo::subtitle
