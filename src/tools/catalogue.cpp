/*
 * Keeps the tools in one constant table and hands out views and pointers into it, so a result
 * stays valid for the program's whole run and the caller frees nothing.
 */
#include "catalogue.h"

#include <algorithm>

namespace qelvo::tools {
namespace {

constexpr ToolInfo catalogue[] = {
    {"ffmpeg", "ffmpeg", "FFmpeg", "压制 / 转码 / 抽轨", "https://ffmpeg.org/download.html"},
    {"mkvmerge", "mkvmerge", "MKVToolNix", "封装 MKV、加字幕与字体附件",
     "https://mkvtoolnix.download/downloads.html"},
    {"makemkvcon", "makemkvcon", "MakeMKV", "从光盘 / ISO 无损提取", "https://www.makemkv.com/download/"},
    {"eac3to", "eac3to", "eac3to", "音轨转换与重封装", "https://forum.doom9.org/showthread.php?t=125966"},
    {"dgindexnv", "DGIndexNV", "DGIndexNV", "DVD / 蓝光索引",
     "https://www.rationalqm.us/dgdecnv/dgdecnv.html"},
};

}  // namespace

std::span<const ToolInfo> toolCatalogue() { return catalogue; }

// Compares the key exactly, case included: "dgindexnv" finds its entry, while "DGIndexNV", that
// entry's command name, gives nullptr.
const ToolInfo* findTool(std::string_view key) {
    auto it = std::find_if(std::begin(catalogue), std::end(catalogue),
                           [&](const ToolInfo& t) { return t.key == key; });
    return it == std::end(catalogue) ? nullptr : &*it;
}

}  // namespace qelvo::tools
