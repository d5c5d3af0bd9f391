#include "source_command.h"

#include "command_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace qelvo::tools {
namespace {

constexpr SourceTool jobTools[] = {
    {"makemkv", "MakeMKV（无损提取）"},   {"eac3to", "eac3to（分离/转码）"},
    {"dgindexnv", "DGIndexNV（建索引）"}, {"dvdfab", "DVDFab（转档）"},
    {"anydvd", "AnyDVD HD（后台解密）"},
};

// A drive such as D: (one ASCII letter, digit or underscore, then a colon).
bool isDrive(std::string_view s) {
    if (s.size() != 2 || s[1] != ':') return false;
    char c = text::asciiLower(s[0]);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool endsWithIso(std::string_view s) {
    if (s.size() < 4) return false;
    return text::equalsLowerAscii(s.substr(s.size() - 4), ".iso");
}

// makemkvcon names a Windows drive by its place ("disc:0", the first
// drive, whatever the letter), a Linux drive by its device ("dev:/dev/sr0"),
// an image by "iso:" and a folder by "file:".
std::string makemkvSource(const state::SourceJob& job, const std::string& s, TargetSystem target) {
    std::string_view trimmed = text::trimBothEnds(job.sourcePath);
    if (isDrive(trimmed)) return "disc:0";
    std::string_view device = text::trimBothEnds(s);
    if (target == TargetSystem::Linux && device.starts_with("/dev/")) {
        // Quoted only when needed, so a plain device stays as makemkvcon prints it.
        return "dev:" + (hasWhiteSpace(device) ? inQuotes(device) : std::string(device));
    }
    return (endsWithIso(job.sourcePath) ? "iso:" : "file:") + inQuotes(s);
}

std::string given(const std::optional<std::string>& v) { return v.value_or(std::string()); }

}  // namespace

std::span<const SourceTool> sourceTools() { return jobTools; }

std::string sourceCommand(const state::SourceJob& job, const ToolPaths& tools, TargetSystem target) {
    std::string s = withSlashes(job.sourcePath);
    std::string o = withSlashes(job.outDir);
    if (job.tool == "makemkv") {
        std::string title = given(job.titleId);
        return joinPieces({toolCommand(tools, "makemkvcon"), "mkv", makemkvSource(job, s, target),
                           title.empty() ? "all" : title, inQuotes(o)});
    }
    if (job.tool == "eac3to") {
        return joinPieces({toolCommand(tools, "eac3to"), inQuotes(s), given(job.titleId),
                           inQuotes(o + "/video.mkv"), given(job.audioTracks), given(job.subtitleTracks)});
    }
    if (job.tool == "dgindexnv") {
        return joinPieces(
            {toolCommand(tools, "dgindexnv"), "-i", inQuotes(s), "-o", inQuotes(o + "/index"), "-h"});
    }
    if (job.tool == "dvdfab") return joinPieces({"dvdfab", inQuotes(s), inQuotes(o)});
    if (job.tool == "anydvd") {
        return "AnyDVD HD 在后台实时解密，无需命令行；插入光盘后直接用 MakeMKV / eac3to 读取即可。";
    }
    return {};
}

}  // namespace qelvo::tools
