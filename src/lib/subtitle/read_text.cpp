/*
 * Chooses a parser by how the text begins and wraps what it returns in a document.
 */
#include "lib/subtitle/read_text.h"

#include "lib/subtitle/ass.h"
#include "lib/subtitle/srt.h"
#include "lib/subtitle/vtt.h"
#include "lib/text/trim.h"

namespace qelvo::subtitle {

bool looksLikeAss(std::string_view text) { return text::trimStart(text).starts_with('['); }

state::SubtitleDoc readSubtitleText(std::string_view text, std::string_view name) {
    state::SubtitleDoc doc;
    if (looksLikeAss(text)) {
        doc = parseAss(text);
    } else if (looksLikeVtt(text)) {
        doc.format = "srt";
        doc.events = parseVtt(text);
    } else {
        doc.format = "srt";
        doc.events = parseSrt(text);
    }
    // Set after the branches because the ASS branch assigns the whole document and would overwrite
    // an earlier name.
    doc.name.assign(name);
    return doc;
}

}  // namespace qelvo::subtitle
