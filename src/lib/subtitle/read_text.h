#pragma once
// Reading a subtitle text as an import does: an ASS script when the text,
// leading white space ignored, begins with "[", WebVTT (read into an SRT
// document) when it begins with the "WEBVTT" header, SRT otherwise.

#include <string_view>

#include "records/records.h"

namespace qelvo::subtitle {

bool looksLikeAss(std::string_view text);

// The document named `name`, with its format, events and (for ASS) styles.
// It carries no team: stamping is the store's business.
state::SubtitleDoc readSubtitleText(std::string_view text, std::string_view name);

}  // namespace qelvo::subtitle
