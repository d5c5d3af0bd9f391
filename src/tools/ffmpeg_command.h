#pragma once
// The ffmpeg command line of an encode preset: one line, or for a two-pass
// encode two lines with one empty line between them.

#include <string>

#include "records/records.h"
#include "target_system.h"
#include "tool_paths.h"

namespace qelvo::tools {

// The three paths as typed (untrimmed). `subtitle` may be empty; otherwise
// it is burned into the picture, or in soft mode muxed in as a second input.
struct EncodePaths {
    std::string input;
    std::string output;
    std::string subtitle;
};

// `tools` is a fresh snapshot of the tool path store.
std::string ffmpegCommand(const state::EncodePreset& preset, const EncodePaths& paths, const ToolPaths& tools,
                          TargetSystem target = hostSystem());

}  // namespace qelvo::tools
