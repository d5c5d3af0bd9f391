// Every record's one description drives its stored JSON form, its wire form,
// its change set and the fields that differ: each record, with every field
// set and with every optional field absent, goes through all of them.

#include "records/record_json.h"
#include "records/records.h"

#include <gtest/gtest.h>

namespace qelvo::records {
namespace {

// A value that differs from `v`.
template <class V>
V otherValue(const V& v) {
    // The order of these branches matters. bool and double are arithmetic too, so they must be
    // caught before the general number case: true + 1 converted back to bool would still be true,
    // which is no change at all.
    if constexpr (std::is_same_v<V, std::string>) {
        return v + "改";
    } else if constexpr (std::is_same_v<V, bool>) {
        return !v;
    } else if constexpr (std::is_same_v<V, double>) {
        return v + 1.25;
    } else if constexpr (std::is_arithmetic_v<V>) {
        return v + 1;
    } else if constexpr (IsOptional<V>::value) {
        // A set optional becomes absent and an absent one gets a default value, so full and bare
        // records together cover both directions. An optional string set to "" must therefore
        // differ from an absent one.
        return v ? V{} : V{typename V::value_type{}};
    } else {
        // What is left must be a list type with push_back. Growing the list by a default element
        // changes it even when it was empty.
        V list = v;  // a list
        list.push_back(typename V::value_type{});
        return list;
    }
}

template <Described T>
std::string describeRecord(const T& record) {
    // The wire text names absent fields too, so a failure message shows the whole record.
    return wireText(record);
}

template <Described T>
void expectSame(const T& actual, const T& expected) {
    EXPECT_TRUE(sameRecord(actual, expected))
        << describeRecord(actual) << "\n!= " << describeRecord(expected);
}

template <Described T>
void expectRoundTrips(const T& record, const T& other) {
    SCOPED_TRACE(describeRecord(record));
    // The stored form: read back equal, and written again to the same text.
    std::string stored = recordText(record);
    // Comparing the text as well as the record catches a field that reads back equal but would be
    // written differently the second time.
    T read = recordFromJson<T>(Json::parse(stored));
    expectSame(read, record);
    EXPECT_EQ(recordText(read), stored);

    // The wire form names every field, so set over another version it gives
    // this one, absent fields too.
    Json wire = toWire(record);
    // Starting from the other version matters: a field missing from the wire form would keep the
    // other's value and fail the comparison, which a default record could hide.
    T set = other;
    EXPECT_EQ(fromWire(wire, set), std::nullopt);
    expectSame(set, record);
    EXPECT_TRUE(differingFields(record, set).empty());
}

// Each field edited alone differs by that field only: its wire change and
// its change set hold it alone.
template <Described T>
void expectOneFieldEdits(const T& record) {
    // Takes the edited record and the one field name expected to differ. The change is applied to
    // a fresh copy of the original, so it must carry enough to rebuild the edited record by
    // itself.
    auto check = [&](const T& edited, const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_EQ(differingFields(record, edited), std::vector<std::string>{name});
        Json change = wireChanges(record, edited);
        ASSERT_EQ(change.size(), 1u);
        EXPECT_TRUE(change.contains(name));
        T applied = record;
        EXPECT_EQ(fromWire(change, applied), std::nullopt);
        expectSame(applied, edited);
    };
    forEachField<T>([&](const auto& field) {
        const auto& value = record.*field.member;
        using V = std::remove_cvref_t<decltype(value)>;
        // A shared member is a block of columns behind a pointer, but its fields appear under
        // their own names in the wire form, beside the record's direct fields. They are therefore
        // edited and checked one by one, not as a single field.
        if constexpr (IsShared<V>::value) {
            using Inner = typename IsShared<V>::type;
            forEachField<Inner>([&](const auto& inner) {
                // Works on a copy, since the block may be shared with other records. The bare
                // event has no block, so this must yield empty columns for a null pointer.
                Inner columns = inlineValue(value);
                columns.*inner.member = otherValue(columns.*inner.member);
                T edited = record;
                // A new block replaces the old one; record still points at its own, so the two can
                // be compared.
                edited.*field.member = share(columns);
                check(edited, std::string(inner.name));
            });
        } else {
            T edited = record;
            edited.*field.member = otherValue(value);
            check(edited, std::string(field.name));
            // The typed change set is a second route to the same edit. With one member filled in,
            // merge() must change that field and leave the others as they were.
            ChangesOf<T> changes;
            changes.*field.change = edited.*field.member;
            T merged = record;
            merge(merged, changes);
            expectSame(merged, edited);
        }
    });
}

template <Described T>
void expectDescriptionHolds(const T& full, const T& bare) {
    // Run both ways round, so that fields are set over absent ones and cleared over set ones.
    expectRoundTrips(full, bare);
    expectRoundTrips(bare, full);
    expectOneFieldEdits(full);
    expectOneFieldEdits(bare);
}

// These constants have every optional filled in and are reused as nested values below, so lists
// and shared columns are tested with full elements too.
const StageRole kRole{"timing", "时间轴", "doing", "小林", "第二段"};
const LineColumns kColumns{"小林", "10", "20", "30", "Banner;5"};
const SubStyle kStyle{"Default", "Noto Sans CJK SC",
                      52,        "&H00FFFFFF",
                      true,      true,
                      8,         std::vector<std::string>{"Default", "Noto Sans CJK SC", "52", "x"}};
const MuxTrack kTrack{"tk_1", "audio", "/media/a.flac", "jpn", "原声"};

TEST(RecordDescription, EveryRecordRoundTripsAndEditsFieldByField) {
    expectDescriptionHolds(kRole, StageRole{"qc", "质检", "todo"});
    // The list holds a full role and an empty one, so absent fields are tested inside nested
    // records as well.
    expectDescriptionHolds(Episode{"ep_1", "EP01", "开端", {kRole, {}}}, Episode{});
    expectDescriptionHolds(
        Project{
            "p_1", "夏日", "tv", "BD", "1080p", {{"ep_1", "EP01", "开端", {kRole}}}, 1700000000123, "t_1"},
        Project{});
    expectDescriptionHolds(kColumns, LineColumns{});
    // The bare event has no columns pointer at all, which is a different case from a block whose
    // columns are all empty.
    expectDescriptionHolds(SubtitleEvent{"ev_1", 1000, 2500.5, "一\n二", "Sign", 3, share(kColumns), true},
                           SubtitleEvent{"ev_2", 0, 10, "x"});
    expectDescriptionHolds(kStyle, SubStyle{});
    expectDescriptionHolds(SubSection{"[Fonts]", "fontname: a.ttf\n"}, SubSection{});
    expectDescriptionHolds(
        PreviewStyle{"serif", 40.5, true, true, true, true, "#ff0000", "#000000", 0.25, false, "top"},
        PreviewStyle{});
    SubtitleDoc doc{.id = "doc_1",
                    .name = "ep1.ass",
                    .format = "ass",
                    .events = {{"ev_1", 0, 1000, "你好"}},
                    .styles = {kStyle},
                    .teamId = "t_1",
                    .previewStyle = PreviewStyle{},
                    .sections = std::vector<SubSection>{{"[Script Info]", "Title: x\n"}}};
    expectDescriptionHolds(doc, SubtitleDoc{"doc_2", "ep1.srt", "srt"});
    expectDescriptionHolds(Segment{"sg_1", 4, "こんにちは", "你好", "translated", "小林", "t_1"},
                           Segment{"sg_2", 0, "a", "", "untranslated"});
    expectDescriptionHolds(GlossaryEntry{"g_1", "先輩", "前辈", "敬称", "t_1"}, GlossaryEntry{});
    expectDescriptionHolds(
        EncodePreset{"pr_1", "BD", "mkv", "libx265", 18.5, "slow", "1920x1080", "yuv420p10le", true, "flac",
                     320, "burn", true, "animation", 4500, 6000.5, 0, "t_1"},
        EncodePreset{});
    expectDescriptionHolds(SourceJob{"sj_1", "Vol.1", "bd", "eac3to", "/disc", "/out", "1", "2,3", "4", true,
                                     "备注", true, 1700000000123, "t_1"},
                           SourceJob{});
    expectDescriptionHolds(kTrack, MuxTrack{});
    expectDescriptionHolds(MuxJob{"mj_1", "Vol1", "out.mkv", {kTrack, {}}, "ch.xml", "第一卷", "t_1"},
                           MuxJob{});
    expectDescriptionHolds(QcItem{"qc_1", "字幕", "错字", "fail", "第 3 行", "t_1"}, QcItem{});
}

TEST(RecordDescription, TheWireFormRefusesWhatDoesNotFitAndChangesNothing) {
    struct Case {
        const char* fields;
        const char* refused;
    };
    // Each change has one bad entry: an unknown name, a wrong type, null for a required field, a
    // number out of range, and a field this record lacks. Where a valid title comes with it, the
    // title must stay "旧", so nothing may be applied until the whole object has been accepted.
    for (const Case& c : {Case{R"({"title":"新","nope":1})", "nope"},
                          Case{R"({"title":"新","done":"yes"})", "done"}, Case{R"({"title":null})", "title"},
                          Case{R"({"createdAt":1e300})", "createdAt"}, Case{R"({"tracks":[]})", "tracks"}}) {
        SCOPED_TRACE(c.fields);
        SourceJob job{"sj_1", "旧"};
        // fromWire() returns the name of the refused field, or nullopt when it took everything.
        EXPECT_EQ(fromWire(Json::parse(c.fields), job), c.refused);
        EXPECT_EQ(job.title, "旧");
    }
    SourceJob job{"sj_1", "旧", "", "", "", "", "1"};
    // null is accepted here because titleId is optional, and it clears the "1" set above.
    EXPECT_EQ(fromWire(Json::parse(R"({"titleId":null,"done":true})"), job), std::nullopt);
    EXPECT_EQ(job.titleId, std::nullopt);
    EXPECT_TRUE(job.done);
}

TEST(RecordDescription, KeptColumnsAreHeldOnlyWhileOneIsSet) {
    SubtitleEvent line{"ev_1", 0, 1000, "x", {}, {}, share(LineColumns{"小林"})};
    EXPECT_EQ(fromWire(Json::parse(R"({"actor":null})"), line), std::nullopt);
    // Clearing the last set column drops the block itself, so this line equals one that never had
    // columns. The next change has to create a block again.
    EXPECT_EQ(line.columns, nullptr);
    EXPECT_EQ(fromWire(Json::parse(R"({"effect":"Banner"})"), line), std::nullopt);
    ASSERT_NE(line.columns, nullptr);
    EXPECT_EQ(line.columns->effect, "Banner");
    // Columns are stored flat among the event's own fields, and absent optionals are left out
    // altogether.
    EXPECT_EQ(recordText(line), R"({"id":"ev_1","start":0,"end":1000,"text":"x","effect":"Banner"})");
}

}  // namespace
}  // namespace qelvo::records
