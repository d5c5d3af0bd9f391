#include "json.h"

#include "json_text.h"
#include "records/ids.h"
#include "records/record_json.h"
#include "team.h"

namespace qelvo::state {

SubtitleDoc subtitleDocFromJson(const Json& j) { return recordFromJson<SubtitleDoc>(j); }

SourceJob sourceJobFromJson(const Json& j) { return recordFromJson<SourceJob>(j); }

MuxJob muxJobFromJson(const Json& j) { return recordFromJson<MuxJob>(j); }

EncodePreset encodePresetFromJson(const Json& j, EncodePreset base) {
    return recordFromJson(j, std::move(base));
}

Json toJson(const SubtitleDoc& doc) { return Json::parse(jsonText(doc)); }

Json toJson(const AppState& state) { return Json::parse(jsonText(state)); }

std::string stateText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// The state once held one document for the whole installation, under
// `subtitle` (null when there was none). Read from that form, it is the
// document of the team that was active, with an id of its own.
constexpr const char* oneDocumentField = "subtitle";

void readOneDocument(const Json& stored, AppState& state) {
    auto it = stored.find(oneDocumentField);
    if (it == stored.end() || stored.contains("subtitles")) return;
    if (!it->is_object() && !it->is_null()) return;
    state.subtitles = {};
    if (it->is_null()) return;
    SubtitleDoc doc = subtitleDocFromJson(*it);
    doc.id = newId("doc");
    doc.teamId = teamStamp(state.activeTeamId);
    state.subtitles.push_back(std::move(doc));
}

}  // namespace

AppState appStateFromJson(const Json& stored, AppState base) {
    if (!stored.is_object()) return base;
#define QELVO_READ_FIELD(type, name) \
    if (auto it = stored.find(#name); it != stored.end()) readValue(*it, base.name);
    QELVO_APP_STATE_FIELDS(QELVO_READ_FIELD)
#undef QELVO_READ_FIELD
    readOneDocument(stored, base);
    return base;
}

StateFieldCheck checkStateFields(const Json& j) {
    StateFieldCheck check;
    if (!j.is_object()) return check;
#define QELVO_CHECK_FIELD(type, name)                                           \
    if (auto it = j.find(#name); it != j.end()) {                               \
        ++check.known;                                                          \
        if (!check.wrongType && !holdsType<type>(*it)) check.wrongType = #name; \
    }
    QELVO_APP_STATE_FIELDS(QELVO_CHECK_FIELD)
    // A state written before each team had its own document.
    QELVO_CHECK_FIELD(std::optional<SubtitleDoc>, subtitle)
#undef QELVO_CHECK_FIELD
    return check;
}

}  // namespace qelvo::state
