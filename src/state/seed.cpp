/*
 * Builds new records from constants, a caller's arguments and a given time. The stage table
 * supplies the roles of an episode, the episodes fill a project, and the project opens the seed
 * state. The seed's segments are derived by parsing the sample subtitle, so their number and text
 * follow the parser's result. Record ids are drawn from newId, while the team is the built-in one
 * throughout.
 */
#include "seed.h"

#include "lib/subtitle/srt.h"
#include "records/ids.h"
#include "team.h"
#include "tools/encode_preset.h"

namespace qelvo::state {

// setEpisodeRole matches on these keys, and the position decides which role starts as done. The
// size is fixed in the type: a row too many does not compile, but a row too few leaves an empty
// stage at the end.
const std::array<Stage, 11> stages{{
    {"raw", "片源"},
    {"tl", "翻译"},
    {"tlc", "校译"},
    {"edit", "润色"},
    {"time", "时间轴"},
    {"typeset", "特效字幕"},
    {"kfx", "歌词特效"},
    {"encode", "压制"},
    {"qc", "质检"},
    {"mux", "封装"},
    {"upload", "发布"},
}};

std::vector<StageRole> buildStageRoles() {
    std::vector<StageRole> roles;
    roles.reserve(stages.size());
    for (const auto& stage : stages) {
        roles.push_back({std::string(stage.key), std::string(stage.label), roles.empty() ? "done" : "todo",
                         std::nullopt, std::nullopt});
    }
    return roles;
}

// Pads to two digits and never cuts: 7 gives "EP07", 12 gives "EP12" and 100 gives "EP100". Codes
// therefore sort correctly as text only up to 99.
std::string episodeCode(int number) {
    std::string digits = std::to_string(number);
    return "EP" + (digits.size() < 2 ? "0" + digits : digits);
}

Project buildProject(std::string name, std::string type, int episodeCount, std::int64_t createdAt) {
    Project project;
    project.id = newId("pr");
    project.name = std::move(name);
    project.type = std::move(type);
    project.source = "BD";
    project.resolution = "1080p";
    // Numbering starts at 1; a count of zero or less gives a project without episodes.
    for (int n = 1; n <= episodeCount; ++n) {
        project.episodes.push_back(
            {newId("ep"), episodeCode(n), "第 " + std::to_string(n) + " 话", buildStageRoles()});
    }
    project.createdAt = createdAt;
    // The seed keeps this team, while addProject replaces it with the stamp of the active team.
    project.teamId = builtInTeamId;
    return project;
}

std::string_view sampleSrtText() {
    return "1\n00:00:01,000 --> 00:00:04,500\nお疲れ様です、先輩。\n今天也辛苦了，前辈。\n\n"
           "2\n00:00:05,200 --> "
           "00:00:09,000\nこのプロジェクト、いつまでですか？\n这个项目要做到什么时候？\n\n"
           "3\n00:00:10,000 --> 00:00:14,800\n来週の金曜日が締め切りです。\n下周五就是截止日期了。\n\n"
           "4\n00:00:15,500 --> 00:00:19,000\n分かりました。頑張ります。\n明白了，我会加油的。";
}

namespace {

// A category may repeat, so an item is told apart by its id. Each one starts as "na".
std::vector<QcItem> seedQc() {
    static constexpr std::pair<const char*, const char*> items[] = {
        {"翻译", "专有名词与术语库一致"}, {"翻译", "无漏译 / 误译"},       {"时间轴", "无重叠 / 无超长行"},
        {"时间轴", "口型 / 语气同步"},    {"特效", "OP/ED 卡拉OK 正常"},   {"特效", "Signs 字体嵌入"},
        {"视频", "无压损 / 无掉帧"},      {"音频", "音画同步 / 音轨完整"}, {"封装", "字体附件 / 章节完整"},
    };
    std::vector<QcItem> qc;
    for (const auto& [category, label] : items) {
        qc.push_back({newId("qc"), category, label, "na", std::nullopt, builtInTeamId});
    }
    return qc;
}

}  // namespace

AppState buildSeed(std::int64_t now) {
    AppState s;
    Project project = buildProject("示例：深夜动画 S1", "tv", 3, now);
    // The id is read before the next line moves the project away.
    s.activeProjectId = project.id;
    s.projects.push_back(std::move(project));

    SubtitleDoc doc;
    doc.id = newId("doc");
    doc.name = "sample.srt";
    doc.format = "srt";
    doc.events = subtitle::parseSrt(sampleSrtText());
    doc.teamId = builtInTeamId;
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < doc.events.size(); ++i) {
        segments.push_back({newId("seg"), static_cast<int>(i), doc.events[i].text, "", "untranslated",
                            std::nullopt, builtInTeamId});
    }
    // The document is moved only now because the loop above still reads its events.
    s.subtitles.push_back(std::move(doc));
    s.segments = SharedList(std::move(segments));

    s.glossary = {
        {newId("g"), "先輩", "前辈", "职场/学校通用尊称", builtInTeamId},
        {newId("g"), "お疲れ様", "辛苦了", "寒暄", builtInTeamId},
    };
    EncodePreset preset = tools::defaultPreset();
    preset.teamId = builtInTeamId;
    s.presets = {std::move(preset)};

    SourceJob job;
    job.id = newId("sj");
    job.title = "BD Vol.1 提取";
    job.discType = "BD";
    job.tool = "makemkv";
    job.sourcePath = "E:";
    job.outDir = "E:/raw/vol1";
    job.titleId = "0";
    job.chapters = true;
    job.done = false;
    job.createdAt = now;
    job.teamId = builtInTeamId;
    s.sourceJobs.push_back(std::move(job));
    s.qc = SharedList(seedQc());
    s.activeView = "dashboard";
    s.activeTeamId = builtInTeamId;
    s.editorLayout = "lr";
    return s;
}

}  // namespace qelvo::state
