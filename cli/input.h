#pragma once
// Reading the subtitle file named on the command line as the editor's file
// import does: bytes, decoded, read as ASS or SRT, named after the file.

#include <string>
#include <string_view>

#include "arguments.h"
#include "records/records.h"

namespace qelvo::cli {

// The whole file, or standard input for "-". Throws InputError naming the file.
std::string readBytes(const std::string& path);
// The document of the file, named after its base name ("stdin.srt" or
// "stdin.ass" for standard input), read in the encoding of "--encoding" when
// given (UsageError for a name not known), else in the detected one.
state::SubtitleDoc readDocument(const ParsedArgs& args, const std::string& path);
// Writes all of `text` to standard output.
void writeOut(std::string_view text);

}  // namespace qelvo::cli
