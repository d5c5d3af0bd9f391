/*
 * Appends a text to a buffer as a quoted JSON literal. appendJsonString turns the escape mode into
 * a template argument, so append does not carry it as a run-time value through its loop. append
 * walks ASCII by the byte and the rest by UTF-8 sequence; where something must be replaced, it
 * flushes the pending run, adds the replacement and moves run past it.
 */
#include "lib/text/json_string.h"

#include "lib/text/utf8.h"

namespace qelvo::text {
namespace {

void appendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out.append("\\\"");
            return;
        case '\\':
            out.append("\\\\");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\t':
            out.append("\\t");
            return;
        case '\b':
            out.append("\\b");
            return;
        case '\f':
            out.append("\\f");
            return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
}

template <JsonEscape escape>
bool escapedAscii(unsigned char c) {
    if (c < 0x20 || c == '"' || c == '\\') return true;
    return escape == JsonEscape::script && (c == '<' || c == '>' || c == '&');
}

// U+2028 and U+2029 end a line in older script parsers.
bool lineSeparator(std::string_view s, std::size_t i) {
    // Reads two bytes past i, so the caller first makes sure of a valid sequence of length 3. The
    // mask FE lets A8 and A9 through in one test.
    return static_cast<unsigned char>(s[i]) == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
           (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8;
}

// Copies runs of bytes that need nothing in one append: the state writer
// calls this for every text of every record on each save.
template <JsonEscape escape>
void append(std::string& out, std::string_view s) {
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    auto flush = [&] { out.append(s.data() + run, i - run); };
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (escapedAscii<escape>(c)) {
                flush();
                appendEscape(out, c);
                run = i + 1;
            }
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(s, i);
        if (!sequence.valid) {
            flush();
            out.append(replacementCharacter);
            // Steps one byte, not sequence.length, so each byte of a broken sequence is judged
            // anew: a text ending in E2 82 gets two replacement characters.
            run = ++i;
        } else if (escape == JsonEscape::script && sequence.length == 3 && lineSeparator(s, i)) {
            flush();
            out.append(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            run = i += 3;
        } else {
            i += sequence.length;
        }
    }
    // Copies what follows the last replacement, or the whole text when nothing was replaced.
    flush();
    out.push_back('"');
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text, JsonEscape escape) {
    if (escape == JsonEscape::script)
        append<JsonEscape::script>(out, text);
    else
        append<JsonEscape::data>(out, text);
}

}  // namespace qelvo::text
