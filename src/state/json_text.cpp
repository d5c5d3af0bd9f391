#include "json_text.h"

#include "lib/text/json_string.h"

#include <charconv>
#include <cmath>

namespace qelvo::state {

namespace {

class Writer {
public:
    std::string& out;

    void text(std::string_view s) { qelvo::text::appendJsonString(out, s); }

    void number(double v) {
        if (!std::isfinite(v)) {
            out.append("null");
        } else if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0) {
            integer(static_cast<std::int64_t>(v));
        } else {
            char buffer[32];
            auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
            out.append(buffer, end);
        }
    }

    void integer(std::int64_t v) {
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        out.append(buffer, end);
    }

    void boolean(bool v) { out.append(v ? "true" : "false"); }
};

void put(Writer& w, const std::string& v) { w.text(v); }
void put(Writer& w, double v) { w.number(v); }
void put(Writer& w, int v) { w.integer(v); }
void put(Writer& w, std::int64_t v) { w.integer(v); }
void put(Writer& w, bool v) { w.boolean(v); }

void put(Writer& w, const StageRole& r);
void put(Writer& w, const Episode& e);
void put(Writer& w, const Project& p);
void put(Writer& w, const SubtitleEvent& e);
void put(Writer& w, const SubStyle& s);
void put(Writer& w, const SubSection& s);
void put(Writer& w, const PreviewStyle& s);
void put(Writer& w, const SubtitleDoc& d);
void put(Writer& w, const Segment& s);
void put(Writer& w, const GlossaryEntry& g);
void put(Writer& w, const EncodePreset& p);
void put(Writer& w, const SourceJob& j);
void put(Writer& w, const MuxTrack& t);
void put(Writer& w, const MuxJob& j);
void put(Writer& w, const QcItem& q);
template <class T>
void put(Writer& w, const std::vector<T>& items);
template <class T>
void put(Writer& w, const SharedList<T>& items);
template <class T>
void put(Writer& w, const Shared<T>& value);

// An object being written: fields in the order given, absent optionals left out.
class Object {
public:
    explicit Object(Writer& w) : w_(w) { w_.out.push_back('{'); }
    ~Object() { w_.out.push_back('}'); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    template <class T>
    Object& field(const char* key, const T& value) {
        if (!first_) w_.out.push_back(',');
        first_ = false;
        w_.out.push_back('"');
        w_.out.append(key);  // our own field names: nothing to escape
        w_.out.append("\":");
        put(w_, value);
        return *this;
    }

    template <class T>
    Object& field(const char* key, const std::optional<T>& value) {
        if (value) field(key, *value);
        return *this;
    }

private:
    Writer& w_;
    bool first_ = true;
};

template <class List>
void putList(Writer& w, const List& items) {
    w.out.push_back('[');
    bool first = true;
    for (const auto& item : items) {
        if (!first) w.out.push_back(',');
        first = false;
        put(w, item);
    }
    w.out.push_back(']');
}

template <class T>
void put(Writer& w, const std::vector<T>& items) {
    putList(w, items);
}

template <class T>
void put(Writer& w, const SharedList<T>& items) {
    putList(w, items);
}

template <class T>
void put(Writer& w, const Shared<T>& value) {
    if (value)
        put(w, *value);
    else
        put(w, T{});
}

void put(Writer& w, const StageRole& r) {
    Object(w)
        .field("key", r.key)
        .field("label", r.label)
        .field("status", r.status)
        .field("owner", r.owner)
        .field("note", r.note);
}

void put(Writer& w, const Episode& e) {
    Object(w).field("id", e.id).field("code", e.code).field("title", e.title).field("roles", e.roles);
}

void put(Writer& w, const Project& p) {
    Object(w)
        .field("id", p.id)
        .field("name", p.name)
        .field("type", p.type)
        .field("source", p.source)
        .field("resolution", p.resolution)
        .field("episodes", p.episodes)
        .field("createdAt", p.createdAt)
        .field("teamId", p.teamId);
}

void put(Writer& w, const SubtitleEvent& e) {
    Object o(w);
    o.field("id", e.id)
        .field("start", e.start)
        .field("end", e.end)
        .field("text", e.text)
        .field("style", e.style)
        .field("layer", e.layer);
    // The kept columns stand beside the others in the stored form.
    if (e.columns)
        o.field("actor", e.columns->actor)
            .field("marginL", e.columns->marginL)
            .field("marginR", e.columns->marginR)
            .field("marginV", e.columns->marginV)
            .field("effect", e.columns->effect);
    o.field("comment", e.comment);
}

void put(Writer& w, const SubStyle& s) {
    Object(w)
        .field("name", s.name)
        .field("fontname", s.fontname)
        .field("fontsize", s.fontsize)
        .field("primaryColour", s.primaryColour)
        .field("bold", s.bold)
        .field("italic", s.italic)
        .field("alignment", s.alignment)
        .field("columns", s.columns);
}

void put(Writer& w, const SubSection& s) { Object(w).field("name", s.name).field("text", s.text); }

void put(Writer& w, const PreviewStyle& s) {
    Object(w)
        .field("fontKey", s.fontKey)
        .field("fontSize", s.fontSize)
        .field("bold", s.bold)
        .field("italic", s.italic)
        .field("underline", s.underline)
        .field("strike", s.strike)
        .field("color", s.color)
        .field("bg", s.bg)
        .field("bgAlpha", s.bgAlpha)
        .field("outline", s.outline)
        .field("pos", s.pos);
}

void put(Writer& w, const SubtitleDoc& d) {
    Object(w)
        .field("name", d.name)
        .field("format", d.format)
        .field("events", d.events)
        .field("styles", d.styles)
        .field("teamId", d.teamId)
        .field("previewStyle", d.previewStyle)
        .field("sections", d.sections);
}

void put(Writer& w, const Segment& s) {
    Object(w)
        .field("id", s.id)
        .field("index", s.index)
        .field("source", s.source)
        .field("target", s.target)
        .field("status", s.status)
        .field("owner", s.owner)
        .field("teamId", s.teamId);
}

void put(Writer& w, const GlossaryEntry& g) {
    Object(w)
        .field("id", g.id)
        .field("src", g.src)
        .field("dst", g.dst)
        .field("note", g.note)
        .field("teamId", g.teamId);
}

void put(Writer& w, const EncodePreset& p) {
    Object(w)
        .field("id", p.id)
        .field("name", p.name)
        .field("container", p.container)
        .field("videoCodec", p.videoCodec)
        .field("crf", p.crf)
        .field("preset", p.preset)
        .field("resolution", p.resolution)
        .field("pixFmt", p.pixFmt)
        .field("twoPass", p.twoPass)
        .field("audioCodec", p.audioCodec)
        .field("audioBitrate", p.audioBitrate)
        .field("subtitleMode", p.subtitleMode)
        .field("fastStart", p.fastStart)
        .field("tune", p.tune)
        .field("targetBitrate", p.targetBitrate)
        .field("maxrate", p.maxrate)
        .field("bufsize", p.bufsize)
        .field("teamId", p.teamId);
}

void put(Writer& w, const SourceJob& j) {
    Object(w)
        .field("id", j.id)
        .field("title", j.title)
        .field("discType", j.discType)
        .field("tool", j.tool)
        .field("sourcePath", j.sourcePath)
        .field("outDir", j.outDir)
        .field("titleId", j.titleId)
        .field("audioTracks", j.audioTracks)
        .field("subtitleTracks", j.subtitleTracks)
        .field("chapters", j.chapters)
        .field("note", j.note)
        .field("done", j.done)
        .field("createdAt", j.createdAt)
        .field("teamId", j.teamId);
}

void put(Writer& w, const MuxTrack& t) {
    Object(w)
        .field("id", t.id)
        .field("kind", t.kind)
        .field("path", t.path)
        .field("lang", t.lang)
        .field("name", t.name);
}

void put(Writer& w, const MuxJob& j) {
    Object(w)
        .field("id", j.id)
        .field("name", j.name)
        .field("output", j.output)
        .field("tracks", j.tracks)
        .field("chapters", j.chapters)
        .field("title", j.title)
        .field("teamId", j.teamId);
}

void put(Writer& w, const QcItem& q) {
    Object(w)
        .field("id", q.id)
        .field("category", q.category)
        .field("label", q.label)
        .field("status", q.status)
        .field("note", q.note)
        .field("teamId", q.teamId);
}

// At the top level an absent optional is written as null, not left out.
struct NullableText {
    const std::optional<std::string>& value;
};

void put(Writer& w, const NullableText& t) {
    if (t.value)
        w.text(*t.value);
    else
        w.out.append("null");
}

template <class T>
const T& topLevel(const T& value) {
    return value;
}
NullableText topLevel(const std::optional<std::string>& value) { return {value}; }

void put(Writer& w, const AppState& s) {
    Object object(w);
#define QELVO_WRITE_FIELD(type, name) object.field(#name, topLevel(s.name));
    QELVO_APP_STATE_FIELDS(QELVO_WRITE_FIELD)
#undef QELVO_WRITE_FIELD
}

std::size_t sizeGuess(const SubtitleDoc* doc) { return doc ? 4096 + doc->events.size() * 320 : 4096; }

}  // namespace

void writeJsonText(const AppState& state, std::string& out) {
    out.clear();
    out.reserve(sizeGuess(state.subtitle.get()));
    Writer w{out};
    put(w, state);
}

std::string jsonText(const AppState& state) {
    std::string out;
    writeJsonText(state, out);
    return out;
}

std::string jsonText(const SubtitleDoc& doc) {
    std::string out;
    out.reserve(sizeGuess(&doc));
    Writer w{out};
    put(w, doc);
    return out;
}

std::string jsonText(const EncodePreset& preset) {
    std::string out;
    Writer w{out};
    put(w, preset);
    return out;
}

}  // namespace qelvo::state
