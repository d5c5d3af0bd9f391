/*
 * Checks the rules behind the encode, source and mux views as plain functions on values, with no
 * view or store running. The preset rules weigh a stored list against the active team to decide
 * whether an id may be kept or a preset deleted. The source rules carry a form to a job, to a set
 * of changes merged into a stored job, and back to a form. The mux rules move an entry into a
 * draft's tracks and turn the draft into a job. Most tests walk a table of cases, with a trace or
 * message naming the one that failed.
 */
#include <gtest/gtest.h>

#include "state/changes.h"
#include "state/team.h"
#include "views/encode/encode_rules.h"
#include "views/mux/mux_draft.h"
#include "views/source/source_form.h"

namespace qelvo::views {
namespace {

using namespace encode;
using namespace mux;
using namespace source;
using state::EncodePreset;
using state::SharedList;
using state::SourceJob;
using Team = std::optional<std::string>;

// The fixed name lets a test see that the other fields are carried over when the id is replaced.
EncodePreset preset(std::string id, Team team) {
    EncodePreset p;
    p.id = std::move(id);
    p.name = "P";
    p.teamId = std::move(team);
    return p;
}

// What decides is who owns the stored presets with the same id, not which team the working copy
// names. With preset_x stored for team a and b active, the save gets a new id, so team a's record
// is not taken over; with nothing stored under the id, it is kept.
TEST(PresetToSave, KeepsTheIdOnlyWhenNoOtherTeamsPresetCarriesIt) {
    struct Case {
        const char* what;
        EncodePreset working;
        SharedList<EncodePreset> stored;
        Team active;
        bool keepsId;
    };
    const SharedList<EncodePreset> seed{preset("preset_default", "t_qelvo")};
    const Case cases[] = {
        {"the default in a team without presets, beside the seed", preset("preset_default", std::nullopt),
         seed, "b", false},
        {"the seed preset in its own team", preset("preset_default", "t_qelvo"), seed, "t_qelvo", true},
        {"the default where no preset carries its id", preset("preset_default", std::nullopt), {}, "b", true},
        {"a new preset saved again", preset("preset_new", "b"), {preset("preset_new", "b")}, "b", true},
        {"a preset of the team that was active before",
         preset("preset_x", "a"),
         {preset("preset_x", "a")},
         "b",
         false},
        {"an id this team shares with another",
         preset("preset_x", "b"),
         {preset("preset_x", "b"), preset("preset_x", "a")},
         "b",
         false},
        {"no active team", preset("preset_default", std::nullopt), seed, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EncodePreset saved = presetToSave(c.working, c.stored, c.active);
        // The stamp comes from the active team even where the working copy still carries another
        // team's id, or none.
        EXPECT_EQ(saved.teamId, state::teamStamp(c.active));
        EXPECT_EQ(saved.name, c.working.name);
        if (c.keepsId) {
            EXPECT_EQ(saved.id, c.working.id);
        } else {
            EXPECT_NE(saved.id, c.working.id);
            // rfind with position 0 can match only at the start, so this is a prefix test.
            // "preset_" has 7 characters, which leaves 7 for the generated part of the 14.
            EXPECT_EQ(saved.id.rfind("preset_", 0), 0u);
            EXPECT_EQ(saved.id.size(), 14u);
        }
    }
}

// An id that no stored preset carries is not deletable either, so "every" does not hold for an
// empty match. One foreign preset under a shared id is enough to refuse, and so is having no
// active team.
TEST(PresetDeletable, OnlyWhenEveryPresetWithTheIdIsTheActiveTeams) {
    struct Case {
        SharedList<EncodePreset> stored;
        const char* id;
        Team active;
        bool deletable;
    };
    const Case cases[] = {
        {{preset("preset_default", "t_qelvo")}, "preset_default", "t_qelvo", true},
        {{preset("preset_default", "t_qelvo")}, "preset_default", "b", false},
        {{preset("preset_a", "b")}, "preset_other", "b", false},
        {{preset("preset_x", "b"), preset("preset_x", "a")}, "preset_x", "b", false},
        {{preset("preset_x", "b")}, "preset_x", std::nullopt, false},
    };
    for (const auto& c : cases) EXPECT_EQ(presetDeletable(c.stored, c.id, c.active), c.deletable) << c.id;
}

// The text as a whole must be a number once blanks around it are dropped: "2000k" gives nothing,
// not 2000. Fractions, signs and exponents are accepted, so "1e3" is 1000, while "inf" is refused
// although the C library's parser would read it.
TEST(TypedNumber, ReadsWholeNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"23", 23},
        {" 40 ", 40},
        {"2.5", 2.5},
        {"-5", -5},
        {"1e3", 1000},
        {"2000k", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(typedNumber(text), expected) << '"' << text << '"';
}

TEST(SourceForm, TheJobTakesOnlyWhatItsToolUses) {
    struct Case {
        const char* tool;
        std::optional<std::string> titleId, audio, subtitles;
        bool chapters;
    };
    const Case cases[] = {
        {"makemkv", "1", std::nullopt, std::nullopt, true},
        {"eac3to", "1", "2:eng", "3:chi", false},
        {"dgindexnv", std::nullopt, std::nullopt, std::nullopt, false},
        {"dvdfab", std::nullopt, std::nullopt, std::nullopt, false},
        {"anydvd", std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        // The same fields are filled in for every tool, so a value missing from the job can only
        // be due to the tool.
        SourceForm form{.name = "  BD Vol.2 \t",
                        .discType = "UHD",
                        .tool = c.tool,
                        .source = " D: ",
                        .output = "D:\\raw",
                        .titleId = "1",
                        .audioTracks = "2:eng",
                        .subtitleTracks = "3:chi"};
        SourceJob job = jobFromForm(form);
        EXPECT_EQ(job.title, "BD Vol.2");
        EXPECT_EQ(job.sourcePath, " D: ");  // paths as typed
        EXPECT_EQ(job.titleId, c.titleId);
        EXPECT_EQ(job.audioTracks, c.audio);
        EXPECT_EQ(job.subtitleTracks, c.subtitles);
        EXPECT_EQ(job.chapters, c.chapters);
        // An empty note is present as empty text, unlike the fields a tool does not take, which
        // are absent.
        EXPECT_EQ(job.note, std::optional<std::string>(""));

        // Saved over an eac3to job, what the tool does not take becomes absent.
        SourceJob stored = jobFromForm({.name = "old", .tool = "eac3to", .audioTracks = "9:jpn"});
        // The form has no say over done, so the merge must leave it set.
        stored.done = true;
        // The changes have to state absence outright. The stored job holds "9:jpn"; if a makemkv
        // form merely left the audio tracks out, the merge would keep that old value.
        state::merge(stored, changesFromForm(form));
        EXPECT_EQ(stored.title, "BD Vol.2");
        EXPECT_EQ(stored.tool, c.tool);
        EXPECT_EQ(stored.titleId, c.titleId);
        EXPECT_EQ(stored.audioTracks, c.audio);
        EXPECT_TRUE(stored.done);
    }
}

TEST(SourceForm, EditingFillsTheFormAndCancellingKeepsDiscAndTool) {
    SourceJob job = jobFromForm({.name = "BD", .discType = "DVD", .tool = "dgindexnv", .source = "D:\\x"});
    SourceForm form = formFromJob(job);
    // A dgindexnv job has no title id, so the form falls back to "0"; absent audio tracks become
    // empty text.
    EXPECT_EQ(form.titleId, "0");
    EXPECT_EQ(form.audioTracks, "");
    EXPECT_EQ(form.source, "D:\\x");
    // Filled in again so that the clearing below has something to remove.
    form.audioTracks = "2:eng";
    clearForNext(form);
    EXPECT_EQ(form.name, "");
    EXPECT_EQ(form.source, "");
    EXPECT_EQ(form.titleId, "0");
    EXPECT_EQ(form.audioTracks, "");
    EXPECT_EQ(form.discType, "DVD");
    EXPECT_EQ(form.tool, "dgindexnv");
}

// A chosen id that is no longer shown falls back to the last job: "sj_gone" gives b. With nothing
// shown the answer is null, even when an id is chosen.
TEST(SourceForm, PreviewTargetIsTheChosenShownJobElseTheLast) {
    SourceJob a, b;
    a.id = "sj_a";
    b.id = "sj_b";
    const std::vector<const SourceJob*> shown{&a, &b};
    struct Case {
        std::vector<const SourceJob*> shown;
        std::optional<std::string> chosen;
        // Compared as a pointer, so the result must be one of the shown records and not an equal
        // copy.
        const SourceJob* target;
    };
    const Case cases[] = {
        {shown, std::nullopt, &b},   {shown, "sj_a", &a},   {shown, "sj_gone", &b},
        {{}, std::nullopt, nullptr}, {{}, "sj_a", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(previewTarget(c.shown, c.chosen), c.target) << c.chosen.value_or("-");
}

// Only an entirely empty path stops a track from being added. Afterwards the path alone is
// cleared, so the next track starts with the same kind, language and name.
TEST(MuxDraft, AddingATrackKeepsTheEntryButItsPath) {
    MuxDraft draft;
    addTrack(draft);
    EXPECT_TRUE(draft.tracks.empty());
    draft.entry.path = "  ";  // any character counts
    addTrack(draft);
    draft.entry = {.id = "", .kind = "subtitle", .path = "D:\\a.ass", .lang = "chi", .name = "简体中文"};
    addTrack(draft);
    // Stops the test here on a wrong count, because the lines below index both tracks.
    ASSERT_EQ(draft.tracks.size(), 2u);
    EXPECT_EQ(draft.tracks[0].kind, "video");
    EXPECT_EQ(draft.tracks[0].lang, "jpn");
    EXPECT_EQ(draft.tracks[1].path, "D:\\a.ass");
    // The entry's id was empty; the track receives its own when it is added, which keeps two
    // tracks apart even if their other fields match.
    EXPECT_EQ(draft.tracks[1].id.rfind("tk_", 0), 0u);
    EXPECT_NE(draft.tracks[0].id, draft.tracks[1].id);
    EXPECT_EQ(draft.entry.path, "");
    EXPECT_EQ(draft.entry.kind, "subtitle");
    EXPECT_EQ(draft.entry.name, "简体中文");
}

// A fresh draft already has a name and a title, so the title must be cleared before its absence
// can be seen. Empty text becomes an absent value in the job, not an empty string.
TEST(MuxDraft, TheJobBeingDefinedLeavesEmptyTitleAndChaptersOut) {
    MuxDraft draft;
    draft.output = "D:\\r.mkv";
    state::MuxJob job = jobBeingDefined(draft);
    EXPECT_EQ(job.id, "draft");
    EXPECT_EQ(job.name, "EP01 封装");
    EXPECT_EQ(job.title, std::optional<std::string>("深夜动画 S1 EP01"));
    EXPECT_EQ(job.chapters, std::nullopt);
    EXPECT_EQ(job.teamId, std::nullopt);
    draft.title.clear();
    draft.chapters = "E:/c.xml";
    job = jobBeingDefined(draft);
    EXPECT_EQ(job.title, std::nullopt);
    EXPECT_EQ(job.chapters, std::optional<std::string>("E:/c.xml"));
}

}  // namespace
}  // namespace qelvo::views
