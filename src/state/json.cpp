#include "json.h"

#include "json_text.h"

#include <cmath>
#include <limits>

namespace qelvo::state {

namespace {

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

// An optional field read over a base record: absent when given as null, the
// base's value when missing or of another type.
std::optional<std::string> optTextOr(const Json& j, const char* key, std::optional<std::string> fallback) {
    const Json* v = field(j, key);
    if (v && v->is_null()) return std::nullopt;
    auto t = optText(j, key);
    return t ? t : fallback;
}

std::optional<double> optNumberOr(const Json& j, const char* key, std::optional<double> fallback) {
    const Json* v = field(j, key);
    if (v && v->is_null()) return std::nullopt;
    auto d = optNumber(j, key);
    return d ? d : fallback;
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

int integerOr(const Json& j, const char* key, int fallback) { return optInteger(j, key).value_or(fallback); }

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

StageRole stageRoleFromJson(const Json& j) {
    return {text(j, "key"), text(j, "label"), text(j, "status"), optText(j, "owner"), optText(j, "note")};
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

std::optional<bool> optFlag(const Json& j, const char* key) {
    const Json* v = field(j, key);
    if (v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

std::optional<std::vector<std::string>> optTexts(const Json& j, const char* key) {
    const Json* v = field(j, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(v->size());
    for (const auto& item : *v) out.push_back(item.is_string() ? item.get<std::string>() : std::string());
    return out;
}

SubtitleEvent subtitleEventFromJson(const Json& j) {
    SubtitleEvent e{text(j, "id"),   numberOr(j, "start", 0), numberOr(j, "end", 0),
                    text(j, "text"), optText(j, "style"),     optInteger(j, "layer")};
    LineColumns kept{optText(j, "actor"), optText(j, "marginL"), optText(j, "marginR"), optText(j, "marginV"),
                     optText(j, "effect")};
    if (kept.actor || kept.marginL || kept.marginR || kept.marginV || kept.effect)
        e.columns = share(std::move(kept));
    e.comment = optFlag(j, "comment");
    return e;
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
    s.columns = optTexts(j, "columns");
    return s;
}

SubSection subSectionFromJson(const Json& j) { return {text(j, "name"), text(j, "text")}; }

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

}  // namespace

SubtitleDoc subtitleDocFromJson(const Json& j) {
    SubtitleDoc doc;
    doc.name = text(j, "name");
    doc.format = text(j, "format");
    doc.events = SharedList(readList<SubtitleEvent>(j, "events", subtitleEventFromJson));
    doc.styles = readList<SubStyle>(j, "styles", subStyleFromJson);
    doc.teamId = optText(j, "teamId");
    const Json* preview = field(j, "previewStyle");
    if (preview && preview->is_object()) doc.previewStyle = previewStyleFromJson(*preview);
    const Json* sections = field(j, "sections");
    if (sections && sections->is_array()) doc.sections = readList<SubSection>(*sections, subSectionFromJson);
    return doc;
}

namespace {

Segment segmentFromJson(const Json& j) {
    return {text(j, "id"),     integerOr(j, "index", 0), text(j, "source"), text(j, "target"),
            text(j, "status"), optText(j, "owner"),      text(j, "teamId")};
}

GlossaryEntry glossaryEntryFromJson(const Json& j) {
    return {text(j, "id"), text(j, "src"), text(j, "dst"), text(j, "note"), text(j, "teamId")};
}

}  // namespace

EncodePreset encodePresetFromJson(const Json& j, EncodePreset base) {
    EncodePreset p = std::move(base);
    p.id = text(j, "id", std::move(p.id));
    p.name = text(j, "name", std::move(p.name));
    p.container = text(j, "container", std::move(p.container));
    p.videoCodec = text(j, "videoCodec", std::move(p.videoCodec));
    p.crf = numberOr(j, "crf", p.crf);
    p.preset = text(j, "preset", std::move(p.preset));
    p.resolution = text(j, "resolution", std::move(p.resolution));
    p.pixFmt = text(j, "pixFmt", std::move(p.pixFmt));
    p.twoPass = flagOr(j, "twoPass", p.twoPass);
    p.audioCodec = text(j, "audioCodec", std::move(p.audioCodec));
    p.audioBitrate = numberOr(j, "audioBitrate", p.audioBitrate);
    p.subtitleMode = text(j, "subtitleMode", std::move(p.subtitleMode));
    p.fastStart = flagOr(j, "fastStart", p.fastStart);
    p.tune = optTextOr(j, "tune", std::move(p.tune));
    p.targetBitrate = optNumberOr(j, "targetBitrate", p.targetBitrate);
    p.maxrate = optNumberOr(j, "maxrate", p.maxrate);
    p.bufsize = optNumberOr(j, "bufsize", p.bufsize);
    p.teamId = optTextOr(j, "teamId", std::move(p.teamId));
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

namespace {

MuxTrack muxTrackFromJson(const Json& j) {
    return {text(j, "id"), text(j, "kind"), text(j, "path"), text(j, "lang"), text(j, "name")};
}

}  // namespace

MuxJob muxJobFromJson(const Json& j) {
    return {text(j, "id"),          text(j, "name"),
            text(j, "output"),      readList<MuxTrack>(j, "tracks", muxTrackFromJson),
            optText(j, "chapters"), optText(j, "title"),
            optText(j, "teamId")};
}

namespace {

QcItem qcItemFromJson(const Json& j) {
    return {text(j, "id"),     text(j, "category"), text(j, "label"),
            text(j, "status"), optText(j, "note"),  text(j, "teamId")};
}

}  // namespace

Json toJson(const SubtitleDoc& doc) { return Json::parse(jsonText(doc)); }

Json toJson(const AppState& state) { return Json::parse(jsonText(state)); }

std::string stateText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// The reader of each record kind kept in a list of the state.
Project readRecord(const Json& j, const Project*) { return projectFromJson(j); }
GlossaryEntry readRecord(const Json& j, const GlossaryEntry*) { return glossaryEntryFromJson(j); }
Segment readRecord(const Json& j, const Segment*) { return segmentFromJson(j); }
EncodePreset readRecord(const Json& j, const EncodePreset*) { return encodePresetFromJson(j); }
SourceJob readRecord(const Json& j, const SourceJob*) { return sourceJobFromJson(j); }
MuxJob readRecord(const Json& j, const MuxJob*) { return muxJobFromJson(j); }
QcItem readRecord(const Json& j, const QcItem*) { return qcItemFromJson(j); }

// Each `take` replaces one top-level field when `v` holds a value of its type.
template <class T>
void take(const Json& v, SharedList<T>& target) {
    if (v.is_array())
        target = SharedList(readList<T>(v, [](const Json& j) { return readRecord(j, (T*)nullptr); }));
}

void take(const Json& v, std::string& target) {
    if (v.is_string()) target = v.get<std::string>();
}

void take(const Json& v, Shared<SubtitleDoc>& target) {
    if (v.is_object()) target = share(subtitleDocFromJson(v));
}

// The active team may also be null: no team.
void take(const Json& v, std::optional<std::string>& target) {
    if (v.is_null())
        target.reset();
    else if (v.is_string())
        target = v.get<std::string>();
}

// The type the stored form gives each top-level field.
template <class T>
bool storedType(const Json& v, const SharedList<T>*) {
    return v.is_array();
}
bool storedType(const Json& v, const std::string*) { return v.is_string(); }
bool storedType(const Json& v, const Shared<SubtitleDoc>*) { return v.is_object(); }
bool storedType(const Json& v, const std::optional<std::string>*) { return v.is_string() || v.is_null(); }

}  // namespace

AppState appStateFromJson(const Json& stored, AppState base) {
    if (!stored.is_object()) return base;
#define QELVO_READ_FIELD(type, name) \
    if (const Json* v = field(stored, #name)) take(*v, base.name);
    QELVO_APP_STATE_FIELDS(QELVO_READ_FIELD)
#undef QELVO_READ_FIELD
    return base;
}

StateFieldCheck checkStateFields(const Json& j) {
    StateFieldCheck check;
#define QELVO_CHECK_FIELD(type, name)                                                           \
    if (const Json* v = field(j, #name)) {                                                      \
        ++check.known;                                                                          \
        if (!check.wrongType && !storedType(*v, (const type*)nullptr)) check.wrongType = #name; \
    }
    QELVO_APP_STATE_FIELDS(QELVO_CHECK_FIELD)
#undef QELVO_CHECK_FIELD
    return check;
}

}  // namespace qelvo::state
