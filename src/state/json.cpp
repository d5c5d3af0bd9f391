#include "json.h"

#include <cmath>
#include <limits>

namespace qelvo::state {

namespace {

// Whole numbers are written without a fraction ("1000", not "1000.0"), so
// the stored form reads like any other program's JSON of the same values.
Json number(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) {
        return static_cast<std::int64_t>(v);
    }
    return v;
}

template <class T>
void putOptional(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

void putOptionalNumber(Json& j, const char* key, const std::optional<double>& value) {
    if (value) j[key] = number(*value);
}

template <class T>
Json list(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(toJson(item));
    return out;
}

const Json* field(const Json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::optional<std::string> optText(const Json& j, const char* key) {
    const Json* v = field(j, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

std::string text(const Json& j, const char* key, std::string fallback = {}) {
    auto v = optText(j, key);
    return v ? std::move(*v) : std::move(fallback);
}

std::optional<double> optNumber(const Json& j, const char* key) {
    const Json* v = field(j, key);
    if (v && v->is_number()) {
        double d = v->get<double>();
        if (std::isfinite(d)) return d;
    }
    return std::nullopt;
}

double numberOr(const Json& j, const char* key, double fallback) {
    return optNumber(j, key).value_or(fallback);
}

std::optional<int> optInteger(const Json& j, const char* key) {
    auto d = optNumber(j, key);
    if (!d) return std::nullopt;
    double clamped = std::fmin(std::fmax(std::round(*d), std::numeric_limits<int>::min()),
                               std::numeric_limits<int>::max());
    return static_cast<int>(clamped);
}

int integerOr(const Json& j, const char* key, int fallback) {
    return optInteger(j, key).value_or(fallback);
}

std::int64_t millisOr(const Json& j, const char* key, std::int64_t fallback) {
    auto d = optNumber(j, key);
    if (!d || std::fabs(*d) >= 9.2e18) return fallback;
    return static_cast<std::int64_t>(std::llround(*d));
}

bool flagOr(const Json& j, const char* key, bool fallback) {
    const Json* v = field(j, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

template <class T, class Read>
std::vector<T> readList(const Json& array, Read read) {
    std::vector<T> out;
    if (!array.is_array()) return out;
    out.reserve(array.size());
    for (const auto& item : array) {
        if (item.is_object()) out.push_back(read(item));
    }
    return out;
}

template <class T, class Read>
std::vector<T> readList(const Json& j, const char* key, Read read) {
    const Json* v = field(j, key);
    return v ? readList<T>(*v, read) : std::vector<T>{};
}

// Replaces a shared list of `state` when `stored` holds an array under `key`.
template <class T, class Read>
void takeList(const Json& stored, const char* key, Shared<std::vector<T>>& target, Read read) {
    const Json* v = field(stored, key);
    if (v && v->is_array()) target = share(readList<T>(*v, read));
}

void takeText(const Json& stored, const char* key, std::string& target) {
    if (auto v = optText(stored, key)) target = std::move(*v);
}

}  // namespace

Json toJson(const StageRole& role) {
    Json j{{"key", role.key}, {"label", role.label}, {"status", role.status}};
    putOptional(j, "owner", role.owner);
    putOptional(j, "note", role.note);
    return j;
}

Json toJson(const Episode& episode) {
    return {{"id", episode.id}, {"code", episode.code}, {"title", episode.title},
            {"roles", list(episode.roles)}};
}

Json toJson(const Project& project) {
    return {{"id", project.id},
            {"name", project.name},
            {"type", project.type},
            {"source", project.source},
            {"resolution", project.resolution},
            {"episodes", list(project.episodes)},
            {"createdAt", project.createdAt},
            {"teamId", project.teamId}};
}

Json toJson(const SubtitleEvent& event) {
    Json j{{"id", event.id}, {"start", number(event.start)}, {"end", number(event.end)},
           {"text", event.text}};
    putOptional(j, "style", event.style);
    putOptional(j, "layer", event.layer);
    return j;
}

Json toJson(const SubStyle& style) {
    return {{"name", style.name},
            {"fontname", style.fontname},
            {"fontsize", style.fontsize},
            {"primaryColour", style.primaryColour},
            {"bold", style.bold},
            {"italic", style.italic},
            {"alignment", style.alignment}};
}

Json toJson(const PreviewStyle& style) {
    return {{"fontKey", style.fontKey},
            {"fontSize", number(style.fontSize)},
            {"bold", style.bold},
            {"italic", style.italic},
            {"underline", style.underline},
            {"strike", style.strike},
            {"color", style.color},
            {"bg", style.bg},
            {"bgAlpha", number(style.bgAlpha)},
            {"outline", style.outline},
            {"pos", style.pos}};
}

Json toJson(const SubtitleDoc& doc) {
    Json j{{"name", doc.name}, {"format", doc.format}, {"events", list(doc.events)},
           {"styles", list(doc.styles)}};
    putOptional(j, "teamId", doc.teamId);
    if (doc.previewStyle) j["previewStyle"] = toJson(*doc.previewStyle);
    return j;
}

Json toJson(const Segment& segment) {
    Json j{{"id", segment.id},         {"index", segment.index},
           {"source", segment.source}, {"target", segment.target},
           {"status", segment.status}};
    putOptional(j, "owner", segment.owner);
    j["teamId"] = segment.teamId;
    return j;
}

Json toJson(const GlossaryEntry& entry) {
    return {{"id", entry.id},
            {"src", entry.src},
            {"dst", entry.dst},
            {"note", entry.note},
            {"teamId", entry.teamId}};
}

Json toJson(const EncodePreset& preset) {
    Json j{{"id", preset.id},
           {"name", preset.name},
           {"container", preset.container},
           {"videoCodec", preset.videoCodec},
           {"crf", number(preset.crf)},
           {"preset", preset.preset},
           {"resolution", preset.resolution},
           {"pixFmt", preset.pixFmt},
           {"twoPass", preset.twoPass},
           {"audioCodec", preset.audioCodec},
           {"audioBitrate", number(preset.audioBitrate)},
           {"subtitleMode", preset.subtitleMode},
           {"fastStart", preset.fastStart}};
    putOptional(j, "tune", preset.tune);
    putOptionalNumber(j, "targetBitrate", preset.targetBitrate);
    putOptionalNumber(j, "maxrate", preset.maxrate);
    putOptionalNumber(j, "bufsize", preset.bufsize);
    putOptional(j, "teamId", preset.teamId);
    return j;
}

Json toJson(const SourceJob& job) {
    Json j{{"id", job.id},         {"title", job.title},           {"discType", job.discType},
           {"tool", job.tool},     {"sourcePath", job.sourcePath}, {"outDir", job.outDir}};
    putOptional(j, "titleId", job.titleId);
    putOptional(j, "audioTracks", job.audioTracks);
    putOptional(j, "subtitleTracks", job.subtitleTracks);
    j["chapters"] = job.chapters;
    putOptional(j, "note", job.note);
    j["done"] = job.done;
    j["createdAt"] = job.createdAt;
    j["teamId"] = job.teamId;
    return j;
}

Json toJson(const MuxTrack& track) {
    return {{"id", track.id},
            {"kind", track.kind},
            {"path", track.path},
            {"lang", track.lang},
            {"name", track.name}};
}

Json toJson(const MuxJob& job) {
    Json j{{"id", job.id}, {"name", job.name}, {"output", job.output},
           {"tracks", list(job.tracks)}};
    putOptional(j, "chapters", job.chapters);
    putOptional(j, "title", job.title);
    putOptional(j, "teamId", job.teamId);
    return j;
}

Json toJson(const QcItem& item) {
    Json j{{"id", item.id},
           {"category", item.category},
           {"label", item.label},
           {"status", item.status}};
    putOptional(j, "note", item.note);
    j["teamId"] = item.teamId;
    return j;
}

Json toJson(const AppState& state) {
    // An unset shared field (only in hand-built states) is written as empty.
    auto listOf = [](const auto& shared) { return shared ? list(*shared) : Json::array(); };
    Json j;
    j["projects"] = listOf(state.projects);
    j["activeProjectId"] = state.activeProjectId;
    j["subtitle"] = state.subtitle ? toJson(*state.subtitle) : toJson(SubtitleDoc{});
    j["glossary"] = listOf(state.glossary);
    j["segments"] = listOf(state.segments);
    j["presets"] = listOf(state.presets);
    j["sourceJobs"] = listOf(state.sourceJobs);
    j["muxJobs"] = listOf(state.muxJobs);
    j["qc"] = listOf(state.qc);
    j["activeView"] = state.activeView;
    j["activeTeamId"] = state.activeTeamId ? Json(*state.activeTeamId) : Json(nullptr);
    j["editorLayout"] = state.editorLayout;
    return j;
}

StageRole stageRoleFromJson(const Json& j) {
    return {text(j, "key"), text(j, "label"), text(j, "status"), optText(j, "owner"),
            optText(j, "note")};
}

Episode episodeFromJson(const Json& j) {
    return {text(j, "id"), text(j, "code"), text(j, "title"),
            readList<StageRole>(j, "roles", stageRoleFromJson)};
}

Project projectFromJson(const Json& j) {
    return {text(j, "id"),
            text(j, "name"),
            text(j, "type"),
            text(j, "source"),
            text(j, "resolution"),
            readList<Episode>(j, "episodes", episodeFromJson),
            millisOr(j, "createdAt", 0),
            text(j, "teamId")};
}

SubtitleEvent subtitleEventFromJson(const Json& j) {
    return {text(j, "id"), numberOr(j, "start", 0), numberOr(j, "end", 0), text(j, "text"),
            optText(j, "style"), optInteger(j, "layer")};
}

SubStyle subStyleFromJson(const Json& j) {
    SubStyle s;
    s.name = text(j, "name");
    s.fontname = text(j, "fontname");
    s.fontsize = integerOr(j, "fontsize", s.fontsize);
    s.primaryColour = text(j, "primaryColour");
    s.bold = flagOr(j, "bold", s.bold);
    s.italic = flagOr(j, "italic", s.italic);
    s.alignment = integerOr(j, "alignment", s.alignment);
    return s;
}

PreviewStyle previewStyleFromJson(const Json& j) {
    PreviewStyle s;
    s.fontKey = text(j, "fontKey", s.fontKey);
    s.fontSize = numberOr(j, "fontSize", s.fontSize);
    s.bold = flagOr(j, "bold", s.bold);
    s.italic = flagOr(j, "italic", s.italic);
    s.underline = flagOr(j, "underline", s.underline);
    s.strike = flagOr(j, "strike", s.strike);
    s.color = text(j, "color", s.color);
    s.bg = text(j, "bg", s.bg);
    s.bgAlpha = numberOr(j, "bgAlpha", s.bgAlpha);
    s.outline = flagOr(j, "outline", s.outline);
    s.pos = text(j, "pos", s.pos);
    return s;
}

SubtitleDoc subtitleDocFromJson(const Json& j) {
    SubtitleDoc doc;
    doc.name = text(j, "name");
    doc.format = text(j, "format");
    doc.events = readList<SubtitleEvent>(j, "events", subtitleEventFromJson);
    doc.styles = readList<SubStyle>(j, "styles", subStyleFromJson);
    doc.teamId = optText(j, "teamId");
    const Json* preview = field(j, "previewStyle");
    if (preview && preview->is_object()) doc.previewStyle = previewStyleFromJson(*preview);
    return doc;
}

Segment segmentFromJson(const Json& j) {
    return {text(j, "id"),     integerOr(j, "index", 0), text(j, "source"), text(j, "target"),
            text(j, "status"), optText(j, "owner"),      text(j, "teamId")};
}

GlossaryEntry glossaryEntryFromJson(const Json& j) {
    return {text(j, "id"), text(j, "src"), text(j, "dst"), text(j, "note"), text(j, "teamId")};
}

EncodePreset encodePresetFromJson(const Json& j) {
    EncodePreset p;
    p.id = text(j, "id");
    p.name = text(j, "name");
    p.container = text(j, "container");
    p.videoCodec = text(j, "videoCodec");
    p.crf = numberOr(j, "crf", p.crf);
    p.preset = text(j, "preset");
    p.resolution = text(j, "resolution");
    p.pixFmt = text(j, "pixFmt");
    p.twoPass = flagOr(j, "twoPass", p.twoPass);
    p.audioCodec = text(j, "audioCodec");
    p.audioBitrate = numberOr(j, "audioBitrate", p.audioBitrate);
    p.subtitleMode = text(j, "subtitleMode");
    p.fastStart = flagOr(j, "fastStart", p.fastStart);
    p.tune = optText(j, "tune");
    p.targetBitrate = optNumber(j, "targetBitrate");
    p.maxrate = optNumber(j, "maxrate");
    p.bufsize = optNumber(j, "bufsize");
    p.teamId = optText(j, "teamId");
    return p;
}

SourceJob sourceJobFromJson(const Json& j) {
    SourceJob s;
    s.id = text(j, "id");
    s.title = text(j, "title");
    s.discType = text(j, "discType");
    s.tool = text(j, "tool");
    s.sourcePath = text(j, "sourcePath");
    s.outDir = text(j, "outDir");
    s.titleId = optText(j, "titleId");
    s.audioTracks = optText(j, "audioTracks");
    s.subtitleTracks = optText(j, "subtitleTracks");
    s.chapters = flagOr(j, "chapters", false);
    s.note = optText(j, "note");
    s.done = flagOr(j, "done", false);
    s.createdAt = millisOr(j, "createdAt", 0);
    s.teamId = text(j, "teamId");
    return s;
}

MuxTrack muxTrackFromJson(const Json& j) {
    return {text(j, "id"), text(j, "kind"), text(j, "path"), text(j, "lang"), text(j, "name")};
}

MuxJob muxJobFromJson(const Json& j) {
    return {text(j, "id"),
            text(j, "name"),
            text(j, "output"),
            readList<MuxTrack>(j, "tracks", muxTrackFromJson),
            optText(j, "chapters"),
            optText(j, "title"),
            optText(j, "teamId")};
}

QcItem qcItemFromJson(const Json& j) {
    return {text(j, "id"),     text(j, "category"), text(j, "label"),
            text(j, "status"), optText(j, "note"),  text(j, "teamId")};
}

std::string stateText(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string stateText(const AppState& state) { return stateText(toJson(state)); }

AppState appStateFromJson(const Json& stored, AppState base) {
    if (!stored.is_object()) return base;
    takeList(stored, "projects", base.projects, projectFromJson);
    takeText(stored, "activeProjectId", base.activeProjectId);
    if (const Json* doc = field(stored, "subtitle"); doc && doc->is_object()) {
        base.subtitle = share(subtitleDocFromJson(*doc));
    }
    takeList(stored, "glossary", base.glossary, glossaryEntryFromJson);
    takeList(stored, "segments", base.segments, segmentFromJson);
    takeList(stored, "presets", base.presets, encodePresetFromJson);
    takeList(stored, "sourceJobs", base.sourceJobs, sourceJobFromJson);
    takeList(stored, "muxJobs", base.muxJobs, muxJobFromJson);
    takeList(stored, "qc", base.qc, qcItemFromJson);
    takeText(stored, "activeView", base.activeView);
    if (const Json* team = field(stored, "activeTeamId")) {
        if (team->is_null()) base.activeTeamId.reset();
        else if (team->is_string()) base.activeTeamId = team->get<std::string>();
    }
    takeText(stored, "editorLayout", base.editorLayout);
    return base;
}

}  // namespace qelvo::state
