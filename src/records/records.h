#pragma once
// The application's work data: every record of AppState, as plain structs.
// Field names are also the names of the stored JSON form, so they are fixed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/shared_list.h"

namespace qelvo::state {

// Immutable top-level fields of AppState are shared between snapshots.
template <class T>
using Shared = std::shared_ptr<const T>;

template <class T>
Shared<T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

struct StageRole {
    std::string key;
    std::string label;
    std::string status;  // "todo", "doing", "done", "blocked"
    std::optional<std::string> owner;
    std::optional<std::string> note;
};

struct Episode {
    std::string id;
    std::string code;
    std::string title;
    std::vector<StageRole> roles;
};

struct Project {
    std::string id;
    std::string name;
    std::string type;  // "tv", "movie", "ova"
    std::string source;
    std::string resolution;
    std::vector<Episode> episodes;
    std::int64_t createdAt = 0;
    std::string teamId;
};

// Columns of an ASS line beyond those modelled, each absent when the line
// held the writer's own value ("" or "0").
struct LineColumns {
    std::optional<std::string> actor;  // the "Name" column
    std::optional<std::string> marginL;
    std::optional<std::string> marginR;
    std::optional<std::string> marginV;
    std::optional<std::string> effect;
};

struct SubtitleEvent {
    std::string id;
    double start = 0;  // ms; may hold a fraction after a waveform drag
    double end = 0;
    std::string text;  // line breaks are single line feeds
    std::optional<std::string> style;
    std::optional<int> layer;
    // The columns of an ASS line the editor does not show, kept to be written
    // back; null when the line held only the writer's own values. Shared and
    // apart from the record: few lines have any, and a file's records stay small.
    Shared<LineColumns> columns{};
    // A "Comment:" line: kept in its place and moved by the timing tools, never dialogue.
    std::optional<bool> comment{};
};

struct SubStyle {
    std::string name;
    std::string fontname;
    int fontsize = 48;
    std::string primaryColour;  // "&HAABBGGRR"
    bool bold = false;
    bool italic = false;
    int alignment = 2;
    // Every column of the style line as read (trimmed): the columns not
    // modelled, and the original text of a modelled value left unchanged.
    // Absent for styles not read from a script.
    std::optional<std::vector<std::string>> columns{};
};

// A section of an ASS script as read: its header line ("[Fonts]") and its
// lines, each ending with a line feed, blank lines at its end left out. The
// styles section keeps only its "Format:" line here and the events section
// nothing: their rows are the document's styles and events.
struct SubSection {
    std::string name;
    std::string text;
};

// The editor's on-video preview style (it never reaches an export).
struct PreviewStyle {
    std::string fontKey = "system";
    double fontSize = 34;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::string color = "#ffffff";
    std::string bg = "#0a0a0a";
    double bgAlpha = 0.5;
    bool outline = true;
    std::string pos = "bottom";  // "bottom" or "top"
};

struct SubtitleDoc {
    std::string name;
    std::string format;  // "srt" or "ass"
    SharedList<SubtitleEvent> events;
    std::vector<SubStyle> styles;
    std::optional<std::string> teamId;
    std::optional<PreviewStyle> previewStyle;
    // The sections of the script read, in order (script info, styles, events,
    // fonts, graphics, project data, unknown ones); absent for documents not
    // read from a script holding a section other than styles and events.
    std::optional<std::vector<SubSection>> sections{};
};

struct Segment {
    std::string id;
    int index = 0;
    std::string source;
    std::string target;
    std::string status;  // "untranslated", "translating", "translated", "reviewed"
    std::optional<std::string> owner;
    std::string teamId;
};

struct GlossaryEntry {
    std::string id;
    std::string src;
    std::string dst;
    std::string note;
    std::string teamId;
};

struct EncodePreset {
    std::string id;
    std::string name;
    std::string container;
    std::string videoCodec;
    double crf = 23;
    std::string preset;
    std::string resolution;
    std::string pixFmt;
    bool twoPass = false;
    std::string audioCodec;
    double audioBitrate = 160;
    std::string subtitleMode;
    bool fastStart = false;
    std::optional<std::string> tune;
    std::optional<double> targetBitrate;
    std::optional<double> maxrate;
    std::optional<double> bufsize;
    std::optional<std::string> teamId;  // absent only on the built-in default
};

struct SourceJob {
    std::string id;
    std::string title;
    std::string discType;
    std::string tool;
    std::string sourcePath;
    std::string outDir;
    std::optional<std::string> titleId;
    std::optional<std::string> audioTracks;
    std::optional<std::string> subtitleTracks;
    bool chapters = false;
    std::optional<std::string> note;
    bool done = false;
    std::int64_t createdAt = 0;
    std::string teamId;
};

struct MuxTrack {
    std::string id;
    std::string kind;
    std::string path;
    std::string lang;
    std::string name;
};

struct MuxJob {
    std::string id;
    std::string name;
    std::string output;
    std::vector<MuxTrack> tracks;
    std::optional<std::string> chapters;
    std::optional<std::string> title;
    std::optional<std::string> teamId;  // absent on the job being defined
};

struct QcItem {
    std::string id;
    std::string category;
    std::string label;
    std::string status;  // "na", "pass", "fail"
    std::optional<std::string> note;
    std::string teamId;
};

// The top-level fields of the whole state, in the order of the stored form,
// as X(type, name). Everything that goes over every field (the patch, the
// JSON reader and writer, the import check) is written from this one list.
#define QELVO_APP_STATE_FIELDS(X)               \
    X(SharedList<Project>, projects)            \
    X(std::string, activeProjectId)             \
    X(Shared<SubtitleDoc>, subtitle)            \
    X(SharedList<GlossaryEntry>, glossary)      \
    X(SharedList<Segment>, segments)            \
    X(SharedList<EncodePreset>, presets)        \
    X(SharedList<SourceJob>, sourceJobs)        \
    X(SharedList<MuxJob>, muxJobs)              \
    X(SharedList<QcItem>, qc)                   \
    X(std::string, activeView)                  \
    X(std::optional<std::string>, activeTeamId) \
    X(std::string, editorLayout)

// The whole state. Lists and the document are shared immutable values: a
// change builds a new AppState that shares every field it did not replace
// (and, within a list, every record it did not replace), so saving and
// rendering can hold a snapshot without copying or locking.
struct AppState {
#define QELVO_DECLARE_FIELD(type, name) type name{};
    QELVO_APP_STATE_FIELDS(QELVO_DECLARE_FIELD)
#undef QELVO_DECLARE_FIELD
};

}  // namespace qelvo::state
