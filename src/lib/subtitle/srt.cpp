/*
 * Turns SubRip text into events and back. The reader passes over the lines once, gathers each run
 * of non-blank lines in a Block of views and offsets, and makes an event of it at the next blank
 * line or at the end. The writer sorts pointers to the events, adds up the exact output size and
 * then fills a string of that size, so its two loops must agree byte for byte.
 */
#include "lib/subtitle/srt.h"

#include <cstring>

#include "lib/subtitle/event_order.h"
#include "lib/subtitle/number_text.h"
#include "lib/subtitle/text_lines.h"
#include "lib/subtitle/time_code.h"
#include "lib/subtitle/time_code_parts.h"
#include "lib/text/trim.h"
#include "records/ids.h"

namespace qelvo::subtitle {
namespace {

constexpr std::string_view arrow = "-->";

// Position of the first "-->" in the line, or npos; searched by its ">".
std::size_t findArrow(std::string_view line) {
    // Starts at 2 because two dashes must precede the ">": in "a --> b" the hit is at 4 and 2 is
    // returned.
    for (std::size_t pos = 2; pos < line.size(); ++pos) {
        pos = detail::findByte(line, pos, '>');
        if (pos < line.size() && line[pos - 1] == '-' && line[pos - 2] == '-') return pos - 2;
    }
    return std::string_view::npos;
}

// One block: the non-blank lines between blank ones. Only what an event needs
// is kept; the text lines after the time line are one stretch of the source.
struct Block {
    std::size_t lines = 0;
    bool hasTime = false;
    std::string_view timeLine;
    std::size_t textBegin = std::string_view::npos;
    std::size_t end = 0;
};

void finish(Block& b, std::string_view text, std::vector<state::SubtitleEvent>& events) {
    // A lone time line gives no event, but a number line above it is enough, and the text is then
    // empty.
    if (b.lines >= 2 && b.hasTime) {
        std::size_t cut = findArrow(b.timeLine);
        std::string_view after = b.timeLine.substr(cut + arrow.size());
        // A second arrow ends the end time; with none, npos keeps the whole rest.
        after = after.substr(0, findArrow(after));
        events.push_back(state::SubtitleEvent{
            state::newId("s"), parseSrtTime(b.timeLine.substr(0, cut)), parseSrtTime(after),
            b.textBegin == std::string_view::npos
                ? std::string()
                : std::string(text.substr(b.textBegin, b.end - b.textBegin)),
            std::nullopt, std::nullopt});
    }
    b = Block{};
}

}  // namespace

state::SharedList<state::SubtitleEvent> parseSrt(std::string_view text) {
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr = detail::withoutCarriageReturns(text);
        // Blocks hold views into this buffer, so it must outlive the last finish call.
        text = withoutCr;
    }
    std::vector<state::SubtitleEvent> events;
    events.reserve(text.size() / 64 + 1);
    // Blank lines (empty or white space only) separate blocks; a run of them
    // counts as one separator.
    Block block;
    detail::forEachLine(text, [&](std::string_view line, std::size_t begin) {
        if (text::isBlank(line)) {
            finish(block, text, events);
            return;
        }
        // Only the first arrow line in a block is its time line; a later one counts as text.
        if (!block.hasTime && findArrow(line) != std::string_view::npos) {
            block.hasTime = true;
            block.timeLine = line;
        } else if (block.hasTime && block.textBegin == std::string_view::npos) {
            block.textBegin = begin;
        }
        ++block.lines;
        block.end = begin + line.size();
    });
    // Closes a last block with no blank line after it; an empty block adds nothing.
    finish(block, text, events);
    return state::SharedList(std::move(events));
}

std::string writeSrt(const state::SharedList<state::SubtitleEvent>& events) {
    auto order = detail::byStart(events);
    std::size_t size = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& e = *order[i];
        // For a first and only cue "Hi" from 0 to 1000 ms: 1 + 1 + 12 + 5 + 12 + 1 + 2 + 0 = 34,
        // and the final line feed makes 35.
        size += detail::decimalDigits(i + 1) + 1 + detail::SrtTime(e.start).length() + 5 +
                detail::SrtTime(e.end).length() + 1 + e.text.size() + (i + 1 < order.size() ? 2 : 0);
    }
    std::string out(size, '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& e = *order[i];
        if (i > 0) {
            *p++ = '\n';
            *p++ = '\n';
        }
        p = detail::writeDecimal(p, i + 1);
        *p++ = '\n';
        p = detail::SrtTime(e.start).write(p);
        std::memcpy(p, " --> ", 5);
        p += 5;
        p = detail::SrtTime(e.end).write(p);
        *p++ = '\n';
        if (!e.text.empty()) std::memcpy(p, e.text.data(), e.text.size());
        p += e.text.size();
    }
    *p = '\n';
    return out;
}

}  // namespace qelvo::subtitle
