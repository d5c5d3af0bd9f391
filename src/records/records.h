#pragma once
// The application's work data: every record of AppState, as plain structs,
// each with its fields listed once (see describe.h). Field names are also the
// names of the stored JSON form and of the wire form, so they are fixed.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/describe.h"
#include "records/shared_list.h"

namespace qelvo::records {

#define QELVO_STAGE_ROLE_FIELDS(X)                                  \
    X(std::string, key)                                             \
    X(std::string, label)                                           \
    X(std::string, status) /* "todo", "doing", "done", "blocked" */ \
    X(std::optional<std::string>, owner)                            \
    X(std::optional<std::string>, note)
QELVO_RECORD(StageRole, QELVO_STAGE_ROLE_FIELDS)

#define QELVO_EPISODE_FIELDS(X) \
    X(std::string, id)          \
    X(std::string, code)        \
    X(std::string, title)       \
    X(std::vector<StageRole>, roles)
QELVO_RECORD(Episode, QELVO_EPISODE_FIELDS)

#define QELVO_PROJECT_FIELDS(X)                     \
    X(std::string, id)                              \
    X(std::string, name)                            \
    X(std::string, type) /* "tv", "movie", "ova" */ \
    X(std::string, source)                          \
    X(std::string, resolution)                      \
    X(std::vector<Episode>, episodes)               \
    X(std::int64_t, createdAt, 0)                   \
    X(std::string, teamId)
QELVO_RECORD(Project, QELVO_PROJECT_FIELDS)

// Columns of an ASS line beyond those modelled, each absent when the line
// held the writer's own value ("" or "0").
#define QELVO_LINE_COLUMNS_FIELDS(X)                         \
    X(std::optional<std::string>, actor) /* "Name" column */ \
    X(std::optional<std::string>, marginL)                   \
    X(std::optional<std::string>, marginR)                   \
    X(std::optional<std::string>, marginV)                   \
    X(std::optional<std::string>, effect)
QELVO_RECORD(LineColumns, QELVO_LINE_COLUMNS_FIELDS)

// `start` and `end` are in ms and may hold a fraction after a waveform drag;
// line breaks in `text` are single line feeds. `columns` keeps the columns of
// an ASS line the editor does not show, to be written back: null when the line
// held only the writer's own values (shared and apart from the record: few
// lines have any, and a file's records stay small). `comment` marks a
// "Comment:" line: kept in its place and moved by the timing tools, never dialogue.
// `order` sorts the lines of a team's shared document: absent until the
// server has confirmed the line.
#define QELVO_SUBTITLE_EVENT_FIELDS(X)   \
    X(std::string, id)                   \
    X(double, start, 0)                  \
    X(double, end, 0)                    \
    X(std::string, text)                 \
    X(std::optional<std::string>, style) \
    X(std::optional<int>, layer)         \
    X(Shared<LineColumns>, columns)      \
    X(std::optional<bool>, comment)      \
    X(std::optional<double>, order)
QELVO_RECORD(SubtitleEvent, QELVO_SUBTITLE_EVENT_FIELDS)

// `columns` holds every column of the style line as read (trimmed): the
// columns not modelled, and the original text of a modelled value left
// unchanged. Absent for styles not read from a script.
#define QELVO_SUB_STYLE_FIELDS(X)                    \
    X(std::string, name)                             \
    X(std::string, fontname)                         \
    X(int, fontsize, 48)                             \
    X(std::string, primaryColour) /* "&HAABBGGRR" */ \
    X(bool, bold, false)                             \
    X(bool, italic, false)                           \
    X(int, alignment, 2)                             \
    X(std::optional<std::vector<std::string>>, columns)
QELVO_RECORD(SubStyle, QELVO_SUB_STYLE_FIELDS)

// A section of an ASS script as read: its header line ("[Fonts]") and its
// lines, each ending with a line feed, blank lines at its end left out. The
// styles section keeps only its "Format:" line here and the events section
// nothing: their rows are the document's styles and events.
#define QELVO_SUB_SECTION_FIELDS(X) \
    X(std::string, name)            \
    X(std::string, text)
QELVO_RECORD(SubSection, QELVO_SUB_SECTION_FIELDS)

// The editor's on-video preview style (it never reaches an export).
#define QELVO_PREVIEW_STYLE_FIELDS(X) \
    X(std::string, fontKey, "system") \
    X(double, fontSize, 34)           \
    X(bool, bold, false)              \
    X(bool, italic, false)            \
    X(bool, underline, false)         \
    X(bool, strike, false)            \
    X(std::string, color, "#ffffff")  \
    X(std::string, bg, "#0a0a0a")     \
    X(double, bgAlpha, 0.5)           \
    X(bool, outline, true)            \
    X(std::string, pos, "bottom") /* or "top" */
QELVO_RECORD(PreviewStyle, QELVO_PREVIEW_STYLE_FIELDS)

// A team's current subtitle document (one per team, see state/team_document.h).
// `sections` holds the sections of the script read, in order (script info,
// styles, events, fonts, graphics, project data, unknown ones); absent for
// documents not read from a script holding a section other than styles and events.
#define QELVO_SUBTITLE_DOC_FIELDS(X)             \
    X(std::string, id)                           \
    X(std::string, name)                         \
    X(std::string, format) /* "srt" or "ass" */  \
    X(SharedList<SubtitleEvent>, events)         \
    X(std::vector<SubStyle>, styles)             \
    X(std::optional<std::string>, teamId)        \
    X(std::optional<PreviewStyle>, previewStyle) \
    X(std::optional<std::vector<SubSection>>, sections)
QELVO_RECORD(SubtitleDoc, QELVO_SUBTITLE_DOC_FIELDS)

#define QELVO_SEGMENT_FIELDS(X)                                                          \
    X(std::string, id)                                                                   \
    X(int, index, 0)                                                                     \
    X(std::string, source)                                                               \
    X(std::string, target)                                                               \
    X(std::string, status) /* "untranslated", "translating", "translated", "reviewed" */ \
    X(std::optional<std::string>, owner)                                                 \
    X(std::string, teamId)
QELVO_RECORD(Segment, QELVO_SEGMENT_FIELDS)

#define QELVO_GLOSSARY_ENTRY_FIELDS(X) \
    X(std::string, id)                 \
    X(std::string, src)                \
    X(std::string, dst)                \
    X(std::string, note)               \
    X(std::string, teamId)
QELVO_RECORD(GlossaryEntry, QELVO_GLOSSARY_ENTRY_FIELDS)

// `teamId` is absent only on the built-in default.
#define QELVO_ENCODE_PRESET_FIELDS(X)       \
    X(std::string, id)                      \
    X(std::string, name)                    \
    X(std::string, container)               \
    X(std::string, videoCodec)              \
    X(double, crf, 23)                      \
    X(std::string, preset)                  \
    X(std::string, resolution)              \
    X(std::string, pixFmt)                  \
    X(bool, twoPass, false)                 \
    X(std::string, audioCodec)              \
    X(double, audioBitrate, 160)            \
    X(std::string, subtitleMode)            \
    X(bool, fastStart, false)               \
    X(std::optional<std::string>, tune)     \
    X(std::optional<double>, targetBitrate) \
    X(std::optional<double>, maxrate)       \
    X(std::optional<double>, bufsize)       \
    X(std::optional<std::string>, teamId)
QELVO_RECORD(EncodePreset, QELVO_ENCODE_PRESET_FIELDS)

#define QELVO_SOURCE_JOB_FIELDS(X)                \
    X(std::string, id)                            \
    X(std::string, title)                         \
    X(std::string, discType)                      \
    X(std::string, tool)                          \
    X(std::string, sourcePath)                    \
    X(std::string, outDir)                        \
    X(std::optional<std::string>, titleId)        \
    X(std::optional<std::string>, audioTracks)    \
    X(std::optional<std::string>, subtitleTracks) \
    X(bool, chapters, false)                      \
    X(std::optional<std::string>, note)           \
    X(bool, done, false)                          \
    X(std::int64_t, createdAt, 0)                 \
    X(std::string, teamId)
QELVO_RECORD(SourceJob, QELVO_SOURCE_JOB_FIELDS)

#define QELVO_MUX_TRACK_FIELDS(X) \
    X(std::string, id)            \
    X(std::string, kind)          \
    X(std::string, path)          \
    X(std::string, lang)          \
    X(std::string, name)
QELVO_RECORD(MuxTrack, QELVO_MUX_TRACK_FIELDS)

// `teamId` is absent on the job being defined.
#define QELVO_MUX_JOB_FIELDS(X)             \
    X(std::string, id)                      \
    X(std::string, name)                    \
    X(std::string, output)                  \
    X(std::vector<MuxTrack>, tracks)        \
    X(std::optional<std::string>, chapters) \
    X(std::optional<std::string>, title)    \
    X(std::optional<std::string>, teamId)
QELVO_RECORD(MuxJob, QELVO_MUX_JOB_FIELDS)

#define QELVO_QC_ITEM_FIELDS(X)                       \
    X(std::string, id)                                \
    X(std::string, category)                          \
    X(std::string, label)                             \
    X(std::string, status) /* "na", "pass", "fail" */ \
    X(std::optional<std::string>, note)               \
    X(std::string, teamId)
QELVO_RECORD(QcItem, QELVO_QC_ITEM_FIELDS)

// One change of a team's shared records waiting for the server's answer:
// `set` holds the fields it sets as a JSON object's text, or `remove` marks
// a delete. `base` is the team revision the change was made against.
#define QELVO_SYNC_OP_FIELDS(X) \
    X(std::int64_t, op, 0)      \
    X(std::string, kind)        \
    X(std::string, id)          \
    X(std::string, set)         \
    X(bool, remove, false)      \
    X(std::int64_t, base, 0)
QELVO_RECORD(SyncOp, QELVO_SYNC_OP_FIELDS)

// Where this installation stands with one team's shared records (`id` is
// the team's id): the last team revision applied, this installation's
// client id for its ops, the next op number and the ops not yet confirmed,
// oldest first.
#define QELVO_TEAM_SYNC_FIELDS(X) \
    X(std::string, id)            \
    X(std::string, client)        \
    X(std::int64_t, rev, 0)       \
    X(std::int64_t, nextOp, 1)    \
    X(std::vector<SyncOp>, outbox)
QELVO_RECORD(TeamSync, QELVO_TEAM_SYNC_FIELDS)

// The top-level fields of the whole state, in the order of the stored form,
// as X(type, name). Everything that goes over every field (the patch, the
// JSON reader and writer, the import check) is written from this one list.
#define QELVO_APP_STATE_FIELDS(X)               \
    X(SharedList<Project>, projects)            \
    X(std::string, activeProjectId)             \
    X(SharedList<SubtitleDoc>, subtitles)       \
    X(SharedList<GlossaryEntry>, glossary)      \
    X(SharedList<Segment>, segments)            \
    X(SharedList<EncodePreset>, presets)        \
    X(SharedList<SourceJob>, sourceJobs)        \
    X(SharedList<MuxJob>, muxJobs)              \
    X(SharedList<QcItem>, qc)                   \
    X(std::string, activeView)                  \
    X(std::optional<std::string>, activeTeamId) \
    X(std::string, editorLayout)                \
    X(SharedList<TeamSync>, teamSync)

// The whole state. Lists are shared immutable values: a
// change builds a new AppState that shares every field it did not replace
// (and, within a list, every record it did not replace), so saving and
// rendering can hold a snapshot without copying or locking.
struct AppState {
#define QELVO_DECLARE_FIELD(type, name) type name{};
    QELVO_APP_STATE_FIELDS(QELVO_DECLARE_FIELD)
#undef QELVO_DECLARE_FIELD
};

}  // namespace qelvo::records

// The state names the records as its own.
namespace qelvo::state {
using namespace qelvo::records;
}  // namespace qelvo::state
