#pragma once
// The encode preset's default, its codec table and recommended CRF
// intervals, and the checks shown under the ffmpeg command.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/records.h"

namespace qelvo::tools {

struct VideoCodec {
    std::string_view codec;  // ffmpeg's encoder name, stored in the preset
    std::string_view name;   // shown to the user
    int crfLow;              // the recommended CRF interval, both ends included
    int crfHigh;
};

// The four codecs, in the order they are offered.
std::span<const VideoCodec> videoCodecs();

struct CrfRange {
    int low;
    int high;
};

// The recommended interval of the codec; nothing for a codec not in the table.
std::optional<CrfRange> crfRange(std::string_view videoCodec);

// A fresh default preset: id "preset_default", no team, no bitrate limits.
state::EncodePreset defaultPreset();

// The messages for the preset's doubtful settings, in a fixed order; empty
// when it passes. They never block the command.
std::vector<std::string> presetWarnings(const state::EncodePreset& preset);

}  // namespace qelvo::tools
