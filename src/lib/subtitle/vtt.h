#pragma once
// WebVTT, as streaming sources deliver subtitles: read into the same events
// as SRT (the document is then an SRT document; WebVTT is never written).

#include <string_view>

#include "records/records.h"

namespace qelvo::subtitle {

// Whether the text, leading white space ignored, starts with the "WEBVTT" header.
bool looksLikeVtt(std::string_view text);

// The cues in the order of the text. The header, NOTE, STYLE and REGION
// blocks are skipped, as are cues whose timing line does not read. Times
// are [hh:]mm:ss.ttt; cue settings after the end time and cue identifiers
// are not kept. A leading voice span "<v Name>" gives the line's actor; voice
// and class spans and timestamp tags leave the text, which keeps <i>, <b>, <u>.
// The entities &amp; &lt; &gt; &nbsp; become their characters.
state::SharedList<state::SubtitleEvent> parseVtt(std::string_view text);

}  // namespace qelvo::subtitle
