/*
 * Keeps the two option lists as function-local statics, built on the first call and returned by
 * reference from then on, and joins a project's fields into one label.
 */
#include "labels.h"

namespace qelvo::views::pipeline {

const std::vector<ui::kit::SelectOption>& stageStatusOptions() {
    static const std::vector<ui::kit::SelectOption> options{
        {"todo", "未开始"}, {"doing", "进行中"}, {"done", "已完成"}, {"blocked", "阻塞"}};
    return options;
}

const std::vector<ui::kit::SelectOption>& projectTypeOptions() {
    static const std::vector<ui::kit::SelectOption> options{
        {"tv", "剧集 TV"}, {"movie", "电影"}, {"ova", "OVA"}};
    return options;
}

std::string projectOptionLabel(const state::Project& project) {
    // Name "A", resolution "1080p" and source "WEB" give "A（1080p WEB）".
    return project.name + "（" + project.resolution + " " + project.source + "）";
}

}  // namespace qelvo::views::pipeline
