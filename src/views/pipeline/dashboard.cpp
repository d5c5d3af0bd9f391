/*
 * Draws the projects of the active team and, for the current one, a table of episodes in which at
 * most one is opened to show its stage cards. Projects and episodes are read from the store on
 * each render; the view itself keeps only the new project's name and type, the opened episode's id
 * and the project that id belongs to. Clicks and keys on a row change the opened episode locally,
 * while choosing or creating a project and editing a stage go to the store. Creating and editing
 * pass through create and setRole, which check the right before the store is called.
 */
#include "dashboard.h"

#include "labels.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "progress.h"
#include "state/store.h"
#include "state/team.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"

#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::pipeline {

namespace {

using state::Episode;
using state::Project;
using state::StageRole;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::GlassSelect;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::tableCell;

// The keys that activate a focused button in a browser; a table row has no such behaviour of its
// own.
bool opensRow(const Event& e) { return e.key == "Enter" || e.key == " "; }

class Dashboard final : public ui::View {
public:
    // Starting from the project that is active now keeps the first render from taking it for a
    // change of project.
    explicit Dashboard(ui::ViewContext& cx) : cx_(cx), shownProjectId_(cx.store.state().activeProjectId) {}

    NodePtr render() override {
        const auto& s = cx_.store.state();
        // Choosing or creating a project closes the opened episode.
        if (s.activeProjectId != shownProjectId_) {
            // Both are updated together: without the new id here, the next render would see a
            // change again and close an episode the user had just opened.
            shownProjectId_ = s.activeProjectId;
            selEp_.reset();
        }
        std::vector<const Project*> projects;
        // Stays null when the active project is missing or belongs to another team; the tags and
        // the episode panel are then left out. This pointer and those in `projects` point into the
        // store's state, so they serve this render only and must not be captured by a handler.
        const Project* current = nullptr;
        for (const auto& project : s.projects) {
            if (!state::inTeam(project, s.activeTeamId)) continue;
            projects.push_back(&project);
            if (project.id == s.activeProjectId) current = &project;
        }
        const bool canEdit = cx_.editable();
        auto root =
            el("div").cls("pipeline-view").child(head()).child(projectPanel(projects, current, canEdit));
        if (current) root.child(episodePanel(*current, canEdit));
        return root;
    }

private:
    static NodePtr head() {
        return pageHead("项目 / 流水线",
                        "追踪每一集在 11 个环节上的状态：片源 → 翻译 → 校译 → 润色 → 时间轴 "
                        "→ 特效 → 歌词 → 压制 → 质检 → 封装 → 发布");
    }

    NodePtr projectPanel(const std::vector<const Project*>& projects, const Project* current, bool canEdit) {
        // Choosing only tells the store. The opened episode is closed by the next render, which
        // notices that the active id has changed.
        GlassSelect chooser{.value = cx_.store.state().activeProjectId,
                            .onChange = [this](const std::string& id) { cx_.store.setActiveProject(id); },
                            .className = "project-select"};
        for (const Project* p : projects) chooser.options.push_back({p->id, projectOptionLabel(*p)});

        // The chosen type is kept in the view until a project is created, and stays chosen
        // afterwards for the next one.
        GlassSelect type{.value = newType_,
                         .options = projectTypeOptions(),
                         .onChange = [this](const std::string& t) { newType_ = t; },
                         .className = "project-type"};

        auto out = panel("project-panel", "项目")
                       .child(el("div")
                                  .cls("section-desc")
                                  .text("切换或新建项目；点击下方集数行可展开该话的 11 "
                                        "个环节，为每个环节设置状态、负责人与备注。"))
                       .child(el("div")
                                  .cls("row")
                                  .cls("project-row")
                                  .child(chooser)
                                  .child(el("input")
                                             .attr("type", "text")
                                             .attr("placeholder", "新项目名称")
                                             .attr("aria-label", "新项目名称")
                                             .cls("project-name")
                                             .value(newName_)
                                             .onInput([this](const Event& e) { newName_ = e.value; })
                                             .onKeyDown([this](const Event& e) {
                                                 // Enter takes the same path as the button, which may
                                                 // be disabled at that moment; create checks the
                                                 // right for both.
                                                 if (e.key == "Enter") create();
                                             }))
                                  .child(type)
                                  .child(el("button")
                                             .attr("type", "button")
                                             .cls("btn")
                                             .cls("primary")
                                             .flag("disabled", !canEdit)
                                             .text("新建项目")
                                             .onClick([this](const Event&) { create(); })));
        if (current) out.child(tagsRow(*current));
        return out;
    }

    static NodePtr tagsRow(const Project& project) {
        return el("div")
            .cls("project-tags")
            .child(el("span").cls("muted").text("当前项目"))
            .child(el("span").cls("tag").cls("acc").text(project.resolution))
            .child(el("span").cls("tag").text(project.source))
            .child(el("span").cls("tag").text(text::asciiUpper(project.type)))
            .child(el("span").cls("muted").text(std::to_string(project.episodes.size()) + " 话"));
    }

    NodePtr episodePanel(const Project& project, bool canEdit) {
        std::vector<NodePtr> rows;
        // Stays null when nothing is opened or when the opened id is not among this project's
        // episodes, and then no stage cards are drawn.
        const Episode* opened = nullptr;
        for (const auto& episode : project.episodes) {
            const bool isOpen = selEp_ && *selEp_ == episode.id;
            if (isOpen) opened = &episode;
            rows.push_back(episodeRow(episode, isOpen));
        }
        auto out = panel("episode-panel", "集数进度")
                       .child(ui::kit::table("episode-table", {{"话数"}, {"标题"}, {"完成"}, {"进度"}},
                                             std::move(rows)));
        if (opened) {
            // For code "EP01" and title "Start" the heading begins "EP01 · Start".
            out.child(el("h4").cls("stage-head").text(opened->code + " · " + opened->title + " — 环节状态"));
            auto grid = el("div").cls("stage-grid");
            for (const auto& role : opened->roles) grid.child(stageCard(opened->id, role, canEdit));
            out.child(grid);
        }
        return out;
    }

    NodePtr episodeRow(const Episode& episode, bool isOpen) {
        // With 3 of 11 stages done the row shows "3/11" and a bar 27 % wide: (3 × 200 + 11) / 22
        // is 611 / 22, which whole-number division cuts to 27.
        const EpisodeProgress progress = episodeProgress(episode);
        // Opens this episode, closes it if it is already open, and replaces another one that was
        // open. With "a" open, a click on "b" leaves only "b" open and a second click on "b"
        // leaves none. The id is copied because the handlers run later, when the episode reference
        // may no longer hold.
        auto toggle = [this, id = episode.id] {
            if (selEp_ && *selEp_ == id)
                selEp_.reset();
            else
                selEp_ = id;
        };
        // The row is made reachable by keyboard through tabindex and announces its state through
        // aria-expanded. The space key is listed in preventKeys because a browser would otherwise
        // scroll the page on it.
        return ui::kit::tableRow()
            .key(episode.id)
            .cls("episode-row")
            .cls("sel", isOpen)
            .attr("tabindex", "0")
            .attr("aria-expanded", isOpen ? "true" : "false")
            .onClick([toggle](const Event&) { toggle(); })
            .onKeyDown([toggle](const Event& e) {
                if (opensRow(e)) toggle();
            })
            .preventKeys({" "})
            .child(tableCell().child(el("b").text(episode.code)))
            .child(tableCell().text(episode.title))
            .child(tableCell().cls("ep-done").text(std::to_string(progress.done) + "/" +
                                                   std::to_string(progress.total)))
            .child(tableCell().child(
                el("div")
                    .cls("ep-bar")
                    .attr("role", "progressbar")
                    .attr("aria-valuemin", "0")
                    .attr("aria-valuemax", "100")
                    .attr("aria-valuenow", std::to_string(progress.percent))
                    .child(el("div")
                               .cls("ep-bar-fill")
                               .style("width: " + std::to_string(progress.percent) + "%"))));
    }

    // Builds the card for one stage. The handlers outlive this call, so they copy the episode id
    // and the stage key instead of keeping `role`, which refers to the store's state.
    NodePtr stageCard(const std::string& episodeId, const StageRole& role, bool canEdit) {
        GlassSelect status{.value = role.status,
                           .options = stageStatusOptions(),
                           .onChange = [this, episodeId, key = role.key](
                                           const std::string& v) { setRole(episodeId, key, {.status = v}); },
                           .disabled = !canEdit,
                           .className = "stage-status"};
        // This helper may capture by reference since it is called only within stageCard; the input
        // handler inside it runs later and therefore takes copies.
        auto field = [&](const char* placeholder, const std::optional<std::string>& text, bool isNote) {
            return el("input")
                .attr("type", "text")
                .attr("placeholder", placeholder)
                .attr("aria-label", placeholder)
                .cls(isNote ? "stage-note" : "stage-owner")
                .flag("disabled", !canEdit)
                .value(text.value_or(""))
                .onInput([this, episodeId, key = role.key, isNote](const Event& e) {
                    // Just one member of the changes is set, so typing a note does not carry along
                    // an owner or status that was read at render time.
                    if (isNote)
                        setRole(episodeId, key, {.note = e.value});
                    else
                        setRole(episodeId, key, {.owner = e.value});
                });
        };
        // The dot's colour class comes from the stored status: "doing" gives "s-doing". A new
        // status therefore needs a matching style as well as an option in the chooser.
        return el("div")
            .key(role.key)
            .cls("stage-card")
            .attr("data-stage", role.key)
            .child(el("div")
                       .cls("stage-label")
                       .child(el("span").cls("dot").cls("s-" + role.status))
                       .child(el("span").text(role.label)))
            .child(el("div").cls("stage-controls").child(status).child(field("负责人", role.owner, false)))
            .child(field("备注", role.note, true));
    }

    void create() {
        if (!cx_.editable()) return;
        // A name made up of blanks ends here without a project, and the typed text stays in the
        // input.
        const std::string name(text::trim(newName_));
        if (name.empty()) return;
        // `name` is a string of its own, so emptying the input's text first does not affect what
        // is passed to the store.
        newName_.clear();
        cx_.store.addProject(name, newType_);
    }

    // The right is asked again here: a disabled control is no guarantee.
    void setRole(const std::string& episodeId, const std::string& stageKey, state::StageRoleChanges changes) {
        if (!cx_.editable()) return;
        cx_.store.setEpisodeRole(episodeId, stageKey, std::move(changes));
    }

    ui::ViewContext& cx_;
    std::string newName_;
    // Has to be one of the values in projectTypeOptions, since the chooser shows it as its current
    // value.
    std::string newType_ = "tv";
    // The id of the opened episode, empty when none is open. An id is kept instead of a pointer
    // because the store's episodes can change between renders.
    std::optional<std::string> selEp_;
    std::string shownProjectId_;  // the activeProjectId selEp_ belongs to
};

}  // namespace

std::unique_ptr<ui::View> makeDashboard(ui::ViewContext& cx) { return std::make_unique<Dashboard>(cx); }

}  // namespace qelvo::views::pipeline
