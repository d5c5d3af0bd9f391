// The kinds table: which values fit which fields, and the names a kind has.
#include "sync/kinds.h"

#include "contract/contract.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qelvo::sync {
namespace {

TEST(Kinds, ValuesFitTheFieldsOfTheRecordDescriptions) {
    struct Case {
        std::string kind, field;
        Json value;
        FieldFit fit;
    };
    // Unknown means the kind has no such field, whatever the value; WrongType means the field
    // exists but refuses this value. Null fits only optional fields. 1.7e12 is a double in JSON
    // yet passes as a whole number, while 1e19 exceeds the largest signed 64-bit value, about
    // 9.22e18.
    const Case cases[] = {
        {"qc", "label", "无错字", FieldFit::Fits},
        {"qc", "label", 5, FieldFit::WrongType},
        {"qc", "status", nullptr, FieldFit::WrongType},  // required text
        {"qc", "note", nullptr, FieldFit::Fits},         // optional
        {"qc", "teamId", "t_x", FieldFit::Unknown},      // the team is the record's, never a field
        {"qc", "id", "qc_x", FieldFit::Unknown},
        {"line", "start", 1000.5, FieldFit::Fits},
        {"line", "start", "1s", FieldFit::WrongType},
        {"line", "start", 1e308 * 10, FieldFit::WrongType},  // not finite: null in JSON
        {"line", "actor", "A", FieldFit::Fits},              // a kept ASS column, inline
        {"line", "columns", Json::object(), FieldFit::Unknown},
        {"line", "documentId", "doc_1", FieldFit::Fits},
        {"line", "documentId", 1, FieldFit::WrongType},
        {"line", "order", 2.5, FieldFit::Fits},
        {"line", "order", "2", FieldFit::WrongType},
        {"segment", "order", 1, FieldFit::Unknown},  // segments have their index
        {"episode", "roles", Json::array(), FieldFit::Unknown},
        {"episode", "projectId", "pr_1", FieldFit::Fits},
        {"stage", "episodeId", "ep_1", FieldFit::Fits},
        {"document", "events", Json::array(), FieldFit::Unknown},
        {"document", "id", "doc_x", FieldFit::Unknown},  // the record's id, not a field
        {"document", "styles", Json::array(), FieldFit::Fits},
        {"document", "previewStyle", Json{{"bold", true}}, FieldFit::Fits},
        {"muxJob", "tracks", Json::object(), FieldFit::WrongType},
        {"preset", "crf", 23, FieldFit::Fits},
        {"preset", "twoPass", 1, FieldFit::WrongType},
        {"sourceJob", "createdAt", 1.7e12, FieldFit::Fits},
        {"sourceJob", "createdAt", 1e19, FieldFit::WrongType},  // beyond the 64-bit range
    };
    for (const auto& c : cases) {
        const Kind* kind = findKind(c.kind);
        ASSERT_NE(kind, nullptr) << c.kind;
        EXPECT_EQ(kind->fit(c.field, c.value), c.fit) << c.kind << '.' << c.field << " = " << c.value;
    }
    // Names must match exactly; an unknown one gives a null pointer, which callers have to check.
    EXPECT_EQ(findKind("tasks"), nullptr);
}

TEST(Kinds, EachKindNamesItsFieldsRightAndLink) {
    const Kind* line = findKind("line");
    ASSERT_NE(line, nullptr);
    const auto names = line->fieldNames();
    // The kept ASS columns appear here as fields of the line itself, next to order and documentId,
    // which place the line in its document.
    for (const char* name : {"start", "end", "text", "style", "layer", "actor", "marginL", "marginR",
                             "marginV", "effect", "comment", "order", "documentId"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Together with the loop above this fixes the full set: a new field must be added to the list
    // and to the count.
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(line->module, "subtitle");
    EXPECT_EQ(line->link->kind, "document");

    for (const Kind& kind : kinds()) {
        // Every kind must belong to a module the contract knows, since an unknown name has no bit.
        EXPECT_NE(contract::moduleBit(kind.module), 0u) << kind.name;
        if (kind.link) {
            // A link must point to a kind that exists in the same table.
            EXPECT_NE(findKind(kind.link->kind), nullptr) << kind.name;
        }
        // The team belongs to the record as a whole; as a field, a change to the record could name
        // another team.
        for (const auto& name : kind.fieldNames()) EXPECT_NE(name, "teamId") << kind.name;
    }
    // A deliberate tripwire: adding or removing a kind means updating this number.
    EXPECT_EQ(kinds().size(), 11u);
}

TEST(Kinds, AStageIsNamedByItsEpisodeAndKey) {
    const Kind& stage = *findKind("stage");
    const Json fields = {{"episodeId", "ep_1"}, {"key", "tl"}};
    // The id must equal episodeId, a colon and key, so "ep_1" and "tl" allow only "ep_1:tl".
    // Without the episodeId field no id fits.
    EXPECT_TRUE(idFits(stage, "ep_1:tl", fields));
    EXPECT_FALSE(idFits(stage, "ep_1:tlc", fields));
    EXPECT_FALSE(idFits(stage, "ep_1:tl", Json{{"key", "tl"}}));
    // Kinds without such a rule take any id.
    EXPECT_TRUE(idFits(*findKind("qc"), "anything", Json::object()));
}

TEST(Kinds, ATeamsRecordsCarryItsOwnDocumentUnderItsId) {
    records::AppState state;
    // Two teams with a document each, so that a record picked from the wrong team shows up. The
    // segments name no document themselves.
    state.subtitles = {
        {.id = "doc_a", .name = "a.srt", .events = {{.id = "ev_a", .text = "甲"}}, .teamId = "t_a"},
        {.id = "doc_b", .name = "b.srt", .events = {{.id = "ev_b1"}, {.id = "ev_b2"}}, .teamId = "t_b"},
    };
    state.segments = {{.id = "seg_a", .teamId = "t_a"}, {.id = "seg_b", .teamId = "t_b"}};

    const auto recordsOf = [&](std::string_view teamId) {
        std::vector<std::string> out;
        for (const WireRecord& r : teamRecords(state, teamId)) {
            // Kinds without a documentId fall back to an empty string and are printed without an
            // arrow.
            std::string link = r.fields.value("documentId", "");
            out.push_back(r.kind + " " + r.id + (link.empty() ? "" : " -> " + link));
        }
        return out;
    };
    // The segment's link is filled in from the team's document, as the state above holds none. The
    // document comes first, before the lines that refer to it.
    EXPECT_EQ(recordsOf("t_b"), (std::vector<std::string>{"document doc_b", "line ev_b1 -> doc_b",
                                                          "line ev_b2 -> doc_b", "segment seg_b -> doc_b"}));
    // A team that owns nothing gets an empty list, not an error.
    EXPECT_EQ(recordsOf("t_c"), std::vector<std::string>{});

    // Copies the fields, because the vector returned by teamRecords is gone after this statement.
    // front() is the document, by the order checked above.
    const Json document = teamRecords(state, "t_a").front().fields;
    EXPECT_EQ(document.value("name", ""), "a.srt");
    // The id travels on the record itself, and the events go out as line records of their own, so
    // neither may be repeated among the fields.
    for (const char* hidden : {"id", "teamId", "events"}) EXPECT_FALSE(document.contains(hidden)) << hidden;
}

}  // namespace
}  // namespace qelvo::sync
