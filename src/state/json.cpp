#include "json.h"

#include "json_text.h"
#include "records/record_json.h"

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

AppState appStateFromJson(const Json& stored, AppState base) {
    if (!stored.is_object()) return base;
#define QELVO_READ_FIELD(type, name) \
    if (auto it = stored.find(#name); it != stored.end()) readValue(*it, base.name);
    QELVO_APP_STATE_FIELDS(QELVO_READ_FIELD)
#undef QELVO_READ_FIELD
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
#undef QELVO_CHECK_FIELD
    return check;
}

}  // namespace qelvo::state
