/*
 * Reduces the checklist to three counts for one team and turns them into the advice text; the
 * functions keep no state of their own apart from the fixed option list.
 */
#include "summary.h"

#include "state/team.h"

namespace qelvo::views::qc {

QcCounts countResults(const state::SharedList<state::QcItem>& items,
                      const std::optional<std::string>& activeTeamId) {
    QcCounts counts;
    for (const auto& item : items) {
        if (!state::inTeam(item, activeTeamId)) continue;
        // A status other than these three is counted nowhere, so the sum can be smaller than the
        // number of items.
        if (item.status == "pass") ++counts.pass;
        if (item.status == "fail") ++counts.fail;
        if (item.status == "na") ++counts.open;
    }
    return counts;
}

ReleaseAdvice releaseAdvice(const QcCounts& counts) {
    // The failures alone decide: 2 failed items give the warning, whatever the other counts are.
    if (counts.fail > 0)
        return {true, "存在 " + std::to_string(counts.fail) +
                          " 项不通过，建议打回对应环节（时间轴 / 特效 / 压制）返工后再发布。"};
    return {false, "暂无不通过项，可进入封装 / 发布。"};
}

const std::vector<ui::kit::SelectOption>& resultOptions() {
    static const std::vector<ui::kit::SelectOption> options{
        {"na", "不适用"}, {"pass", "通过"}, {"fail", "不通过"}};
    return options;
}

}  // namespace qelvo::views::qc
