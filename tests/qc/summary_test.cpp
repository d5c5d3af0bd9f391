// The QC checklist's counters and release advice as tables of cases.
#include "views/qc/summary.h"

#include <gtest/gtest.h>

namespace qelvo::views::qc {
namespace {

// Items of team "a" with the given results, in order.
state::SharedList<state::QcItem> items(const std::string& results, const std::string& team = "a") {
    // Ids follow the position, from "qc_0" up, so they are unique within one list.
    std::vector<state::QcItem> out;
    for (char r : results) {
        // Letters other than 'p' and 'f' become "na", which the counters report as open. "nfn"
        // thus gives 0 passed, 1 failed and 2 open.
        const char* status = r == 'p' ? "pass" : r == 'f' ? "fail" : "na";
        out.push_back({"qc_" + std::to_string(out.size()), "翻译", "检查项", status, std::nullopt, team});
    }
    return state::SharedList<state::QcItem>(std::move(out));
}

TEST(QcSummary, CountsTheActiveTeamsItemsAndAdvises) {
    const std::string ok = "暂无不通过项，可进入封装 / 发布。";
    struct Case {
        const char* what;
        state::SharedList<state::QcItem> list;
        std::optional<std::string> team;
        int pass, fail, open;
        bool warn;
        std::string advice;
    };
    auto mixed = items("nnn");
    // This failure belongs to team "b". Counting for "a" must still give 0 failed and 3 open, with
    // no warning.
    mixed.push_back({"qc_x", "视频", "其他组", "fail", std::nullopt, "b"});
    // The advice depends on failures alone: open items do not hold back the release text, and one
    // failure is enough to warn, with the number written into the sentence. With no team, or an
    // empty one, nothing is counted, so the advice is the same as for a clean list.
    const Case cases[] = {
        {"fresh", items("nnnnnnnnn"), "a", 0, 0, 9, false, ok},
        {"five, three, one", items("pppppfffn"), "a", 5, 3, 1, true,
         "存在 3 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。"},
        {"last failure passed", items("ppppppppn"), "a", 8, 0, 1, false, ok},
        {"one failure", items("nfn"), "a", 0, 1, 2, true,
         "存在 1 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。"},
        {"another team's failure", mixed, "a", 0, 0, 3, false, ok},
        {"a team without items", items("pff"), "b", 0, 0, 0, false, ok},
        {"no active team", items("pff"), std::nullopt, 0, 0, 0, false, ok},
        {"empty active team", items("pff"), "", 0, 0, 0, false, ok},
    };
    for (const auto& c : cases) {
        // The advice is built from the counts just checked, so a wrong count shows up on its own
        // line before it shows in the text.
        const QcCounts counts = countResults(c.list, c.team);
        EXPECT_EQ(counts.pass, c.pass) << c.what;
        EXPECT_EQ(counts.fail, c.fail) << c.what;
        EXPECT_EQ(counts.open, c.open) << c.what;
        const ReleaseAdvice advice = releaseAdvice(counts);
        EXPECT_EQ(advice.warn, c.warn) << c.what;
        EXPECT_EQ(advice.text, c.advice) << c.what;
    }
}

TEST(QcSummary, ResultsInTheirOfferedOrder) {
    std::string got;
    // Joining the options into one string checks values, labels and order together; "na" comes
    // first.
    for (const auto& o : resultOptions()) got += o.value + "=" + o.label + ";";
    EXPECT_EQ(got, "na=不适用;pass=通过;fail=不通过;");
}

}  // namespace
}  // namespace qelvo::views::qc
