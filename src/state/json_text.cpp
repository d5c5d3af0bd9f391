/*
 * Appends a state, a document or a preset as JSON to one string through a TextWriter. The state's
 * members are generated from its field list macro.
 */
#include "json_text.h"

#include "records/record_text.h"

namespace qelvo::state {

namespace {

// At the top level an absent optional is written as null, not left out.
struct NullableText {
    const std::optional<std::string>& value;
};

void put(TextWriter& w, const NullableText& t) {
    if (t.value)
        w.text(*t.value);
    else
        w.out.append("null");
}

template <class T>
const T& topLevel(const T& value) {
    return value;
}
// For an optional text, overload resolution prefers this to the template, and the wrapper then
// selects the put that can write null. It only refers to the state's value, so it must not outlive
// it.
NullableText topLevel(const std::optional<std::string>& value) { return {value}; }

void put(TextWriter& w, const AppState& s) {
    TextObject object(w);
#define QELVO_WRITE_FIELD(type, name) object.field(#name, topLevel(s.name));
    QELVO_APP_STATE_FIELDS(QELVO_WRITE_FIELD)
#undef QELVO_WRITE_FIELD
}

// An estimate, not a limit: 1000 events reserve 4096 + 320000 = 324096 bytes, and the string still
// grows if the text is longer.
std::size_t sizeGuess(const SubtitleDoc& doc) { return doc.events.size() * 320; }

}  // namespace

void writeJsonText(const AppState& state, std::string& out) {
    out.clear();
    std::size_t guess = 4096;
    for (const SubtitleDoc& doc : state.subtitles) guess += sizeGuess(doc);
    out.reserve(guess);
    TextWriter w{out};
    put(w, state);
}

std::string jsonText(const AppState& state) {
    std::string out;
    writeJsonText(state, out);
    return out;
}

std::string jsonText(const SubtitleDoc& doc) {
    std::string out;
    out.reserve(4096 + sizeGuess(doc));
    TextWriter w{out};
    put(w, doc);
    return out;
}

std::string jsonText(const EncodePreset& preset) { return recordText(preset); }

}  // namespace qelvo::state
