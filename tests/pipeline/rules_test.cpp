// The pipeline view's rules as tables of cases: an episode's progress, the
// type tag and a project's entry in the chooser.
#include "lib/text/ascii_case.h"
#include "state/seed.h"
#include "views/pipeline/labels.h"
#include "views/pipeline/progress.h"

#include <gtest/gtest.h>

namespace qelvo::views::pipeline {
namespace {

// An episode with the first `done` of `total` stages done and the others at `other`.
state::Episode episodeWith(int done, int total, const std::string& other = "todo") {
    state::Episode episode;
    for (int i = 0; i < total; ++i)
        episode.roles.push_back({"k" + std::to_string(i), "", i < done ? "done" : other, {}, {}});
    return episode;
}

TEST(EpisodeProgress, CountsDoneStagesAndRoundsHalvesUp) {
    struct Case {
        int done, total;
        std::string other;
        EpisodeProgress want;
    };
    const Case cases[] = {
        {1, 11, "todo", {1, 11, 9}},    // a new episode: 9.09 %
        {6, 11, "todo", {6, 11, 55}},   // 54.5 % rounds up
        {5, 11, "doing", {5, 11, 45}},  // 45.45 %; "doing" is not done
        {10, 11, "blocked", {10, 11, 91}}, {11, 11, "todo", {11, 11, 100}},
        {0, 11, "todo", {0, 11, 0}},       {1, 8, "todo", {1, 8, 13}},  // exactly 12.5 %
        {1, 200, "todo", {1, 200, 1}},                                  // exactly 0.5 %
        {0, 0, "todo", {0, 0, 0}},                                      // no roles: no division by zero
    };
    for (const auto& c : cases) {
        const auto got = episodeProgress(episodeWith(c.done, c.total, c.other));
        EXPECT_EQ(got.done, c.want.done) << c.done << "/" << c.total;
        EXPECT_EQ(got.total, c.want.total) << c.done << "/" << c.total;
        EXPECT_EQ(got.percent, c.want.percent) << c.done << "/" << c.total;
    }
}

TEST(EpisodeProgress, EverySeedEpisodeStartsAtOneOfEleven) {
    const auto seed = state::buildSeed(1700000000000);
    ASSERT_EQ(seed.projects.size(), 1u);
    for (const auto& episode : seed.projects[0].episodes) {
        const auto got = episodeProgress(episode);
        EXPECT_EQ(
            std::to_string(got.done) + "/" + std::to_string(got.total) + " " + std::to_string(got.percent),
            "1/11 9")
            << episode.code;
    }
}

TEST(PipelineLabels, TypeTagsChooserEntriesAndOptionOrder) {
    for (auto [type, tag] : {std::pair{"tv", "TV"}, {"movie", "MOVIE"}, {"ova", "OVA"}, {"", ""}})
        EXPECT_EQ(text::asciiUpper(type), tag) << type;

    EXPECT_EQ(projectOptionLabel(state::buildSeed(0).projects[0]), "示例：深夜动画 S1（1080p BD）");

    std::string statuses, types;
    for (const auto& o : stageStatusOptions()) statuses += o.value + "=" + o.label + ";";
    for (const auto& o : projectTypeOptions()) types += o.value + "=" + o.label + ";";
    EXPECT_EQ(statuses, "todo=未开始;doing=进行中;done=已完成;blocked=阻塞;");
    EXPECT_EQ(types, "tv=剧集 TV;movie=电影;ova=OVA;");
}

}  // namespace
}  // namespace qelvo::views::pipeline
