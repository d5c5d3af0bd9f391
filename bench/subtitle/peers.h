#pragma once
// Other programs' subtitle readers, measured beside ours on the same inputs.

#include <cstddef>
#include <string>

namespace qelvo::bench {

// libass: ass_read_memory over the whole script; returns the event count.
std::size_t libassRead(const std::string& script);
// FFmpeg's libavformat demuxer `format` ("srt" or "ass") reading the text
// from memory through a custom AVIOContext; returns the packet count.
std::size_t ffmpegDemux(const std::string& text, const char* format);

}  // namespace qelvo::bench
