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
    EXPECT_EQ(findKind("tasks"), nullptr);
}

TEST(Kinds, EachKindNamesItsFieldsRightAndLink) {
    const Kind* line = findKind("line");
    ASSERT_NE(line, nullptr);
    const auto names = line->fieldNames();
    for (const char* name : {"start", "end", "text", "style", "layer", "actor", "marginL", "marginR",
                             "marginV", "effect", "comment", "order", "documentId"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(line->module, "subtitle");
    EXPECT_EQ(line->link->kind, "document");

    for (const Kind& kind : kinds()) {
        EXPECT_NE(contract::moduleBit(kind.module), 0u) << kind.name;
        if (kind.link) {
            EXPECT_NE(findKind(kind.link->kind), nullptr) << kind.name;
        }
        for (const auto& name : kind.fieldNames()) EXPECT_NE(name, "teamId") << kind.name;
    }
    EXPECT_EQ(kinds().size(), 11u);
}

TEST(Kinds, AStageIsNamedByItsEpisodeAndKey) {
    const Kind& stage = *findKind("stage");
    const Json fields = {{"episodeId", "ep_1"}, {"key", "tl"}};
    EXPECT_TRUE(idFits(stage, "ep_1:tl", fields));
    EXPECT_FALSE(idFits(stage, "ep_1:tlc", fields));
    EXPECT_FALSE(idFits(stage, "ep_1:tl", Json{{"key", "tl"}}));
    EXPECT_TRUE(idFits(*findKind("qc"), "anything", Json::object()));
}

}  // namespace
}  // namespace qelvo::sync
