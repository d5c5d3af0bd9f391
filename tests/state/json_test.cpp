/*
 * Pins the JSON form in which the state is stored and how it is read back. Writing goes through
 * toJson or jsonText; reading goes through appStateFromJson, which takes a base state that
 * supplies the top-level fields the input lacks or gets wrong. The tests cover both directions:
 * optional fields, number and text forms, kept parts of ASS scripts, unusable input, and the older
 * form with a single document.
 */
#include "state/json.h"
#include "state/json_text.h"
#include "state/sealed_state.h"
#include "state/seed.h"
#include "state/team_document.h"

#include <gtest/gtest.h>

#include "lib/subtitle/ass.h"

namespace qelvo::state {
namespace {

// The seed plus the values it leaves out: optional fields, fractions, a second document and no
// active team. Tests refer to these by position, for example `subtitles[1]` and `roles[1]`, so the
// order matters.
AppState richState() {
    AppState s = buildSeed(1700000000123);
    SubtitleDoc doc;
    doc.id = "doc_ep1";
    doc.name = "ep1.ass";
    doc.format = "ass";
    // The first event has a style and a layer and ends on a fraction; the second leaves both
    // optional fields empty.
    doc.events = {{"a_1", 1000, 2500.5, "一\n二", "Default", 1}, {"id_2", 0, 10, "x", {}, {}}};
    doc.styles = {{"Default", "Microsoft YaHei", 48, "&H00FFFFFF", true, false, 8}};
    doc.previewStyle = PreviewStyle{};
    doc.previewStyle->bgAlpha = 0.25;
    doc.teamId = "t_x";
    s.subtitles.push_back(doc);
    s.projects.update(0, [](Project& project) {
        project.episodes[0].roles[1].owner = "小林";
        // An empty note is a present value and is written as "", whereas a note that is not set
        // has no key at all.
        project.episodes[0].roles[1].note = "";
    });
    EncodePreset p = s.presets.front();
    p.id = "preset_abc";
    p.targetBitrate = 4500;
    p.maxrate = 6000.5;
    p.bufsize = 0;
    p.tune.reset();
    s.presets.push_back(p);
    MuxJob mux{"mj_1", "Vol1", "out.mkv", {{"tk_1", "video", "a.mkv", "jpn", ""}}, "ch.xml", {}, "t_x"};
    s.muxJobs = {mux};
    // No active team is a choice to be stored: it is written as null, not left out, so that
    // reading it does not bring back the base's team.
    s.activeTeamId.reset();
    s.editorLayout = "tb";
    return s;
}

TEST(Json, StateSurvivesARoundTrip) {
    AppState s = richState();
    Json once = toJson(s);
    // The base differs from the state, for example "lr" against "tb" for the layout, so a field
    // the reader skipped would take the seed's value and show as a difference.
    Json twice = toJson(appStateFromJson(once, buildSeed()));
    EXPECT_EQ(once, twice);
}

TEST(Json, AbsentOptionalFieldsAreLeftOut) {
    Json j = toJson(buildSeed());
    const Json& role = j["projects"][0]["episodes"][0]["roles"][0];
    EXPECT_FALSE(role.contains("owner"));
    EXPECT_FALSE(role.contains("note"));
    const Json& document = j["subtitles"][0];
    EXPECT_TRUE(document["id"].get<std::string>().starts_with("doc_"));
    EXPECT_EQ(document["teamId"], "t_qelvo");
    const Json& event = document["events"][0];
    EXPECT_FALSE(event.contains("style"));
    EXPECT_FALSE(event.contains("layer"));
    EXPECT_FALSE(event.contains("comment"));
    EXPECT_FALSE(document.contains("sections"));
    EXPECT_FALSE(document.contains("previewStyle"));
    EXPECT_FALSE(j["presets"][0].contains("targetBitrate"));
    EXPECT_FALSE(j["sourceJobs"][0].contains("note"));
    EXPECT_FALSE(j["segments"][0].contains("owner"));
    // Pins the number of top-level fields, so adding or dropping one in the stored form has to be
    // done here too.
    EXPECT_EQ(j.size(), 13u);

    Json rich = toJson(richState());
    EXPECT_EQ(rich["projects"][0]["episodes"][0]["roles"][1]["note"], "");
    EXPECT_TRUE(rich["activeTeamId"].is_null());
}

TEST(Json, KeptScriptPartsSurviveTheStoredForm) {
    // A script with parts beyond plain timed text: a hand-written remark, a fractional font size,
    // an embedded font, margins, an actor and an effect.
    const std::string script =
        "[Script Info]\n; by hand\nTitle: t\nPlayResX: 1920\n\n[V4+ Styles]\n"
        "Style: Sign,Arial,60.5,&H00E8F2F5,&H000000FF,&H00000000,&H00000000,1,0,0,0,95,100,1.2,0,1,0,0,7,10,"
        "10,10,134\n\n[Fonts]\nfontname: a_0.ttf\n!!!!\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
        "MarginL, MarginR, MarginV, Effect, Text\n"
        "Comment: 0,00:00:00.00,00:00:01.00,Sign,,0,0,0,,note\n"
        "Dialogue: 5,00:00:01.00,00:00:02.00,Sign,Kaori,0000,0030,0045,Banner;12,text\n";
    SubtitleDoc doc = subtitle::parseAss(script);
    Json j = toJson(doc);
    // The flag is written only for a comment line; the dialogue line after it has no such key.
    EXPECT_EQ(j["events"][0]["comment"], true);
    EXPECT_FALSE(j["events"][1].contains("comment"));
    EXPECT_EQ(j["events"][1]["actor"], "Kaori");
    // Columns count from the style's name, so index 2 is the font size, kept as the script's own
    // text.
    EXPECT_EQ(j["styles"][0]["columns"][2], "60.5");
    EXPECT_EQ(j["sections"][2]["name"], "[Fonts]");
    SubtitleDoc back = subtitleDocFromJson(j);
    // Compared with what the writer makes of `doc`, not with `script`, so only a loss on the way
    // through JSON can fail here.
    EXPECT_EQ(subtitle::writeAss(back), subtitle::writeAss(doc));
    EXPECT_EQ(toJson(back), j);
}

TEST(Json, WholeNumbersHaveNoFraction) {
    Json j = toJson(richState());
    // Whole values are written as 1000, not 1000.0, while 2500.5 keeps its fraction. The compact
    // text also fixes the key order, alphabetical in this form.
    EXPECT_EQ(j["subtitles"][1]["events"][0].dump(-1),
              R"({"end":2500.5,"id":"a_1","layer":1,"start":1000,"style":"Default","text":"一\n二"})");
    EXPECT_EQ(j["presets"][0]["crf"].dump(), "23");
    EXPECT_EQ(j["projects"][0]["createdAt"].dump(), "1700000000123");
}

TEST(Json, StoredFieldsReplaceOnlyWhatTheyHold) {
    AppState base = buildSeed();
    Json stored = toJson(richState());
    // Both erased fields differ between the stored state and the base, so the checks show which
    // side they came from.
    stored.erase("editorLayout");
    stored.erase("muxJobs");
    AppState s = appStateFromJson(stored, base);
    EXPECT_EQ(s.editorLayout, "lr");
    EXPECT_TRUE(s.muxJobs.empty());
    ASSERT_NE(teamDocument(s, "t_x"), nullptr);
    EXPECT_EQ(teamDocument(s, "t_x")->name, "ep1.ass");
    // The stored null wins over the base's team.
    EXPECT_FALSE(s.activeTeamId);
    // The stored list replaces the base's as a whole: one seed preset and "preset_abc". Merging
    // would give three.
    EXPECT_EQ(s.presets.size(), 2u);
}

TEST(Json, ReadersDefaultWhatTheyCannotUse) {
    AppState base = buildSeed();
    struct Case {
        const char* stored;
        std::function<void(const AppState&)> check;
    } cases[] = {
        {R"({"projects": 5, "activeView": 3, "activeTeamId": 7})",
         [&](const AppState& s) {
             // A top-level field of the wrong type keeps the base's value.
             EXPECT_TRUE(s.projects.sameAs(base.projects));
             EXPECT_EQ(s.activeView, "dashboard");
             EXPECT_EQ(s.activeTeamId, "t_qelvo");
         }},
        {R"({"projects": [1, "x", {"name": 3, "episodes": "no", "createdAt": "now"}]})",
         [](const AppState& s) {
             // Inside a list the rule is different: entries that are not objects are dropped, and
             // an object with unusable fields stays with plain defaults, not the base's values.
             ASSERT_EQ(s.projects.size(), 1u);
             EXPECT_EQ(s.projects.front().name, "");
             EXPECT_TRUE(s.projects.front().episodes.empty());
             EXPECT_EQ(s.projects.front().createdAt, 0);
         }},
        {R"({"subtitles": [{"teamId": "t_qelvo", "events": [{"start": "1", "end": null, "layer": 1.6, "style": 5}],
             "styles": [{"fontsize": "big", "bold": 1}], "previewStyle": {"pos": "top"}}, 4]})",
         [](const AppState& s) {
             ASSERT_EQ(s.subtitles.size(), 1u);
             // The input names no active team, so the base's "t_qelvo" applies; the document
             // carries that id in order to be found.
             const SubtitleDoc& doc = *activeDocument(s);
             ASSERT_EQ(doc.events.size(), 1u);
             const auto& e = doc.events[0];
             // A number written as a string is not converted and reads as 0; the fractional layer
             // 1.6 below is rounded to 2.
             EXPECT_EQ(e.start, 0);
             EXPECT_EQ(e.layer, 2);
             EXPECT_FALSE(e.style);
             EXPECT_EQ(doc.styles[0].fontsize, 48);
             EXPECT_FALSE(doc.styles[0].bold);
             EXPECT_EQ(doc.previewStyle->pos, "top");
             // Preview fields are defaulted one by one: "top" is taken from the input and the
             // missing font size becomes 34.
             EXPECT_EQ(doc.previewStyle->fontSize, 34);
         }},
        {R"({"subtitles": {}, "subtitle": [], "segments": {}, "activeTeamId": null})",
         [&](const AppState& s) {
             EXPECT_TRUE(s.subtitles.sameAs(base.subtitles));
             EXPECT_TRUE(s.segments.sameAs(base.segments));
             // Null is a usable value here, unlike the 7 in the first case.
             EXPECT_FALSE(s.activeTeamId);
         }},
        {R"([1, 2])", [&](const AppState& s) { EXPECT_TRUE(s.projects.sameAs(base.projects)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Parsing without exceptions marks malformed text as discarded, so a slip in a case's own
        // text fails the assertion below.
        Json stored = Json::parse(c.stored, nullptr, false);
        ASSERT_FALSE(stored.is_discarded());
        c.check(appStateFromJson(stored, base));
    }
}

// Before each team had its own document, the state held one, under `subtitle`.
TEST(Json, TheOneDocumentOfAnEarlierStateBecomesTheActiveTeams) {
    const AppState base = buildSeed();
    struct Case {
        const char* stored;
        std::vector<std::string> teams;  // of the documents read, in order
    } cases[] = {
        {R"({"subtitle": {"name": "ep1.ass", "format": "ass", "events": [{"id": "ev_1", "text": "a"}]},
            "activeTeamId": "t_b"})",
         {"t_b"}},
        // An SRT document carried the team it was imported for, which need not be the active one.
        {R"({"subtitle": {"name": "ep1.srt", "format": "srt", "teamId": "t_c"}, "activeTeamId": "t_b"})",
         {"t_b"}},
        {R"({"subtitle": {"name": "ep1.srt", "format": "srt"}, "activeTeamId": null})", {"t_qelvo"}},
        {R"({"subtitle": {"name": "ep1.srt", "format": "srt"}})", {"t_qelvo"}},
        {R"({"subtitle": null, "activeTeamId": "t_b"})", {}},
        // The present form wins over the earlier one.
        {R"({"subtitles": [{"id": "doc_b", "name": "b.srt", "teamId": "t_b"}], "subtitle": {"name": "old"}})",
         {"t_b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AppState s = appStateFromJson(Json::parse(c.stored), base);
        std::vector<std::string> teams;
        for (const SubtitleDoc& doc : s.subtitles) {
            // A document without a team shows up as "(none)" in the comparison and is not passed
            // over.
            teams.push_back(doc.teamId.value_or("(none)"));
            EXPECT_NE(doc.name, "old");
            EXPECT_TRUE(doc.id.starts_with("doc_")) << doc.id;
            // The older form has no document id, so one is made; taking the base's id would
            // confuse two different documents.
            EXPECT_NE(doc.id, activeDocument(base)->id);
        }
        // With `subtitle` null the list is empty: the base's documents are not used once the older
        // field is there.
        EXPECT_EQ(teams, c.teams);
    }

    const AppState read = appStateFromJson(Json::parse(cases[0].stored), base);
    const SubtitleDoc& doc = *activeDocument(read);
    EXPECT_EQ(doc.name, "ep1.ass");
    ASSERT_EQ(doc.events.size(), 1u);
    EXPECT_EQ(doc.events[0].id, "ev_1");
    // Written again, it is of the present form only.
    const Json written = toJson(read);
    EXPECT_FALSE(written.contains("subtitle"));
    EXPECT_EQ(written["subtitles"][0]["id"], doc.id);
    // `subtitle` still counts as a known field next to `activeTeamId`, and the next check shows
    // its type is tested as well.
    EXPECT_EQ(checkStateFields(Json::parse(cases[0].stored)).known, 2);
    EXPECT_EQ(checkStateFields(Json::parse(R"({"subtitle": []})")).wrongType, "subtitle");
}

TEST(Json, PresetOverABase) {
    EncodePreset base;
    base.name = "base";
    base.crf = 20;
    base.tune = "animation";
    base.maxrate = 3000;
    base.teamId = "t_a";
    Json j = Json::parse(R"({"name": 5, "crf": 26, "tune": null, "maxrate": "fast", "bufsize": 900})");
    EncodePreset p = encodePresetFromJson(j, base);
    EXPECT_EQ(p.name, "base");  // wrong type: the base's value
    EXPECT_EQ(p.crf, 26);
    EXPECT_FALSE(p.tune);  // null: absent
    EXPECT_EQ(p.maxrate, 3000);
    EXPECT_EQ(p.bufsize, 900);
    EXPECT_EQ(p.teamId, "t_a");  // missing: the base's value
    // Here the keys are not sorted as in the dumps above. `tune` and `targetBitrate` have no value
    // and are left out, while fields never set appear with their defaults, such as 160 for the
    // audio bitrate.
    EXPECT_EQ(jsonText(p),
              R"({"id":"","name":"base","container":"","videoCodec":"","crf":26,"preset":"",)"
              R"("resolution":"","pixFmt":"","twoPass":false,"audioCodec":"","audioBitrate":160,)"
              R"("subtitleMode":"","fastStart":false,"maxrate":3000,"bufsize":900,"teamId":"t_a"})");
}

// Each invalid byte becomes its own U+FFFD (EF BF BD): the cut character gives two, the encoded
// surrogate three and the overlong slash two. Valid text comes back unchanged, control characters
// included.
TEST(Json, TextsAreEscapedAndInvalidUtf8IsReplaced) {
    struct Case {
        std::string text;
        std::string read;
    } cases[] = {
        {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
        {"line\nfeed\ttab\r\b\f\x01\x1f", "line\nfeed\ttab\r\b\f\x01\x1f"},
        {"中文 かな 😀 \xc2\xa0", "中文 かな 😀 \xc2\xa0"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xe4\xb8", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xed\xa0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xc0\xaf", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SubtitleDoc doc;
        doc.events.push_back({"id_1", 0, 0, c.text, {}, {}});
        Json parsed = Json::parse(jsonText(doc), nullptr, false);
        // Shows that the written text is valid JSON whatever bytes went in; only then is its
        // content compared.
        ASSERT_FALSE(parsed.is_discarded()) << c.text;
        EXPECT_EQ(parsed["events"][0]["text"], c.read);
    }
}

}  // namespace
}  // namespace qelvo::state
