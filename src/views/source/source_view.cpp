/*
 * Draws the active team's extraction jobs as a form, a table and a command preview, and turns the
 * user's input into store changes. A render collects the shown jobs once, picks the preview's
 * target among them and hands both to the panels. The inputs write straight into form_, and
 * submit() then adds a job or updates the one named by editing_. The row handlers keep a job's id
 * rather than its pointer and look the job up again when they need it, because the store may have
 * changed since the render.
 */
#include "source_view.h"

#include "lib/text/trim.h"
#include "source_form.h"
#include "state/store.h"
#include "state/team.h"
#include "tools/source_command.h"
#include "ui/kit/button.h"
#include "ui/kit/copy_text.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"
#include "ui/runtime.h"
#include "views/tool_paths/path_field.h"

namespace qelvo::views::source {

namespace {

using state::SourceJob;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::field;
using ui::kit::GlassSelect;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::SelectOption;
using ui::kit::tableCell;

// Shared by formPanel(), which puts it on the panel, and edit(), which scrolls to it; the two must
// agree.
constexpr const char* formRef = "source-form";

std::string toolLabel(const std::string& tool) {
    for (const auto& t : tools::sourceTools())
        if (t.tool == tool) return std::string(t.label);
    // A job whose tool is not in the list shows the stored name itself instead of an empty cell.
    return tool;
}

class SourceView final : public ui::View {
public:
    // The context is kept by reference, so it must outlive the view.
    SourceView(ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage)
        : cx_(cx), toolStorage_(std::move(toolStorage)), pickers_(cx.platform.dialogs, cx.invalidate) {}

    NodePtr render() override {
        const bool editable = cx_.editable();
        const auto shown = shownJobs();
        // listPanel() finds the row to highlight by comparing this pointer with those in `shown`,
        // so both have to come from the same list. It is null when the team has no jobs.
        const SourceJob* target = previewTarget(shown, chosen_);
        return el("div")
            .cls("source-view")
            .child(pageHead("片源 / 光盘提取",
                            "DVD / BD / UHD 抓取、分离、建索引的任务追踪与命令生成。Windows "
                            "端可由本程序直接调用对应命令行工具。"))
            .child(formPanel(editable))
            .child(listPanel(shown, target, editable))
            .child(previewPanel(target))
            .build();
    }

private:
    std::vector<const SourceJob*> shownJobs() const {
        // This has to stay a reference: the pointers collected below aim at the store's own jobs,
        // and those of a local copy would dangle after the return. For the same reason the result
        // is used at once and not kept in a member across store changes.
        const auto& s = cx_.store.state();
        std::vector<const SourceJob*> out;
        for (const auto& job : s.sourceJobs)
            if (state::inTeam(job, s.activeTeamId)) out.push_back(&job);
        return out;
    }

    // Searches the active team's jobs as they are now, so an id whose job was deleted, or which
    // belongs to another team, gives null. The handlers rely on this to do nothing for a row that
    // has gone.
    const SourceJob* findShown(const std::string& id) const {
        for (const SourceJob* job : shownJobs())
            if (job->id == id) return job;
        return nullptr;
    }

    // The preview and the copy button both build their text here, so the two cannot differ in how
    // a command is made.
    std::string command(const SourceJob& job) const {
        return tools::sourceCommand(job, tools::readToolPaths(*toolStorage_));
    }

    // --- the form ---

    NodePtr textInput(const std::string& label, std::string& value, bool editable, std::string style = {},
                      std::string placeholder = {}) {
        // The input handler writes through the reference after this method has returned, so
        // `value` must be a string that lives as long as the view, as the members of form_ do. A
        // local string passed here would dangle.
        auto input = el("input")
                         .attr("type", "text")
                         .attr("aria-label", label)
                         .flag("disabled", !editable)
                         .value(value)
                         .onInput([&value](const Event& e) { value = e.value; });
        if (!style.empty()) input.style(std::move(style));
        if (!placeholder.empty()) input.attr("placeholder", std::move(placeholder));
        return field(label, input);
    }

    // Stores the picked value through a reference, with the same lifetime rule as in textInput().
    NodePtr choice(const std::string& label, std::string& value, std::vector<SelectOption> options,
                   bool editable) {
        return field(label, GlassSelect{.value = value,
                                        .options = std::move(options),
                                        .onChange = [&value](const std::string& v) { value = v; },
                                        .disabled = !editable});
    }

    NodePtr formPanel(bool editable) {
        // Each option pairs the tool's stored name with its label; toolLabel() makes the same
        // translation for the table.
        std::vector<SelectOption> toolOptions;
        for (const auto& t : tools::sourceTools())
            toolOptions.push_back({std::string(t.tool), std::string(t.label)});

        auto row1 = el("div").cls("row");
        row1.child(textInput("任务名", form_.name, editable, "width: 180px"));
        row1.child(choice("盘型", form_.discType, {{"DVD", "DVD"}, {"BD", "BD"}, {"UHD", "UHD"}}, editable));
        row1.child(choice("工具", form_.tool, std::move(toolOptions), editable));

        auto row2 = el("div").cls("row").style("margin-top: 10px; align-items: flex-start");
        row2.child(PathField{
            .label = "源路径（盘符 / ISO / 文件夹）",
            .value = form_.source,
            .onChange = [this](const std::string& v) { form_.source = v; },
            .disabled = !editable,
            .placeholder = "如 D: 或 D:\\BDMV",
            .hint = "光盘可直接填盘符（如 D:），程序会自动转成 disc:0；也可以指向 ISO 或已拷贝的文件夹。",
            .style = "flex: 1 1 0"}
                       .build(pickers_));
        row2.child(
            PathField{.label = "输出目录",
                      .value = form_.output,
                      .onChange = [this](const std::string& v) { form_.output = v; },
                      .disabled = !editable,
                      .placeholder = "如 D:\\raw",
                      .hint = "提取产物的落地目录，建议按「盘符 + raw 片根目录」组织，后续压制环节直接引用。",
                      .style = "flex: 1 1 0"}
                .build(pickers_));

        auto out =
            panel("source-form", editing_ ? "编辑提取任务" : "新建提取任务")
                .ref(formRef)
                .child(
                    el("div")
                        .cls("section-desc")
                        .text("填好任务名与源 / "
                              "输出路径再「添加任务」；建好后若填错，可在下方表格点该行的「编辑」回填修改。"))
                .child(row1)
                .child(row2);
        // The row depends on the tool chosen at this render: "makemkv" gets the title number
        // alone, "eac3to" the track fields as well, other tools nothing. Text typed before a
        // switch stays in form_ while hidden, and jobFromForm() leaves out what the final tool
        // does not take.
        if (takesTitle(form_.tool)) {
            auto row3 = el("div").cls("row").style("margin-top: 10px");
            row3.child(textInput("标题序号", form_.titleId, editable, "width: 90px"));
            if (takesTracks(form_.tool)) {
                row3.child(textInput("音轨参数", form_.audioTracks, editable, {}, "如 2:eng"));
                row3.child(textInput("字幕参数", form_.subtitleTracks, editable, {}, "如 3:chi"));
            }
            out.child(row3);
        }
        auto row4 = el("div").cls("row").style("margin-top: 12px");
        // The button is disabled by the state at the render; submit() tests the same conditions
        // again at the click.
        row4.child(button(editing_ ? "保存修改" : "添加任务", true)
                       .flag("disabled", !editable || text::isBlank(form_.name))
                       .onClick([this](const Event&) { submit(); }));
        if (editing_)
            row4.child(button("取消编辑").onClick([this](const Event&) {
                // Leaving the editing state comes with emptying the form, or the edited job's
                // values would turn into the draft of a new one. chosen_ is kept, so the preview
                // stays on the same job.
                editing_.reset();
                clearForNext(form_);
            }));
        return out.child(row4);
    }

    // Serves both uses of the form: with editing_ set it changes that job, otherwise it adds a new
    // one. A new job does not become the chosen one, so an earlier choice still holds the preview.
    void submit() {
        if (!cx_.editable() || text::isBlank(form_.name)) return;
        if (editing_) {
            // A job deleted meanwhile is not brought back; the editing ends either way.
            if (findShown(*editing_)) {
                cx_.store.updateSourceJob(*editing_, changesFromForm(form_));
                // Brings the preview to the saved job even if another row was clicked during the
                // editing.
                chosen_ = *editing_;
            }
            editing_.reset();
        } else {
            cx_.store.addSourceJob(jobFromForm(form_));
        }
        // The name alone is emptied: paths, tool and title number stay as a start for the next
        // job. The blank name also disables the button, so a second click does not add the same
        // job twice.
        form_.name.clear();
    }

    // Loads a job into the form, replacing whatever was typed there, and makes it the preview's
    // target too. From here until submit() or the cancel button, the form stands for this job.
    void edit(const std::string& id) {
        if (!cx_.editable()) return;
        const SourceJob* job = findShown(id);
        if (!job) return;
        editing_ = id;
        chosen_ = id;
        // `job` points into the store, which nothing above has changed since the lookup, so it can
        // still be read here.
        form_ = formFromJob(*job);
        // The nested braces make an array with one argument, the options object of the DOM's
        // scrollIntoView: [{"behavior":"smooth","block":"start"}].
        cx_.runtime.call(formRef, "scrollIntoView",
                         nlohmann::json::array({{{"behavior", "smooth"}, {"block", "start"}}}));
    }

    // --- the list ---

    NodePtr listPanel(const std::vector<const SourceJob*>& shown, const SourceJob* target, bool editable) {
        std::vector<NodePtr> rows;
        // Comparing addresses is enough, as `target` was taken from this very list.
        for (const SourceJob* job : shown) rows.push_back(jobRow(*job, job == target, editable));
        auto out =
            panel("source-list", "任务列表")
                .child(el("div")
                           .cls("section-desc")
                           .text("点任意一行把它设为下方「命令预览」的目标；勾选框表示该任务已完成。"))
                .child(ui::kit::table(
                    "",
                    {{"", "", "width: 40px"}, {"任务"}, {"盘型"}, {"工具"}, {"源"}, {"输出"}, {"命令"}, {}},
                    std::move(rows)));
        if (shown.empty()) out.child(el("div").cls("muted").text("暂无任务。"));
        return out;
    }

    NodePtr jobRow(const SourceJob& job, bool selected, bool editable) {
        // A copy, because the handlers below run after this call, when the job behind the
        // reference may have been moved or deleted.
        const std::string id = job.id;
        // Clicks in the check box, command and delete cells do not choose the row.
        auto keep = [](const Event&) {};
        auto pathCell = [](const std::string& path) {
            return tableCell().cls("path-cell").text(path.empty() ? "—" : path);
        };
        auto ghost = [](const std::string& label) { return button(label).cls("ghost"); };
        return ui::kit::tableRow()
            .key(id)
            .attr("data-job", id)
            .cls("sel", selected)
            .style("cursor: pointer")
            .title("点击选为命令预览的目标任务")
            .onClick([this, id](const Event&) { chosen_ = id; })
            .child(tableCell().onClick(keep).child(el("input")
                                                       .attr("type", "checkbox")
                                                       .attr("aria-label", "已完成")
                                                       .checked(job.done)
                                                       .flag("disabled", !editable)
                                                       .onChange([this, id](const Event&) {
                                                           // The event's value is not read; the store is asked
                                                           // to toggle the mark of this id.
                                                           if (cx_.editable()) cx_.store.toggleSourceJob(id);
                                                       })))
            .child(tableCell().text(job.title))
            .child(tableCell().child(el("span").cls("tag").text(job.discType)))
            .child(tableCell().text(toolLabel(job.tool)))
            .child(pathCell(job.sourcePath))
            .child(pathCell(job.outDir))
            .child(tableCell()
                       .style("white-space: nowrap")
                       .onClick(keep)
                       .child(ghost("编辑")
                                  .title("把这条任务回填到上方表单修改")
                                  .flag("disabled", !editable)
                                  .onClick([this, id](const Event&) { edit(id); }))
                       .child(ghost("复制").onClick([this, id](const Event&) {
                           // The command is built at the click, from the job and tool paths of
                           // that moment. There is no test for editing rights, since copying
                           // changes nothing in the store.
                           if (const SourceJob* job = findShown(id))
                               ui::kit::copyText(cx_.platform.clipboard, cx_.toasts, command(*job),
                                                 "命令已复制", "这条任务的命令行已经在剪贴板里");
                       })))
            .child(tableCell().onClick(keep).child(ghost("×")
                                                       .cls("danger")
                                                       .attr("aria-label", "删除")
                                                       .flag("disabled", !editable)
                                                       .onClick([this, id](const Event&) {
                                                           // chosen_ and editing_ may still hold the deleted
                                                           // id. Neither needs clearing here: previewTarget()
                                                           // falls back to the last shown job, and submit()
                                                           // skips the update when findShown() gives null.
                                                           if (cx_.editable()) cx_.store.delSourceJob(id);
                                                       })));
    }

    // --- the preview ---

    NodePtr previewPanel(const SourceJob* target) {
        auto out = panel("source-preview", "命令预览（选中任务）")
                       .child(el("div")
                                  .cls("section-desc")
                                  .text("按表格里当前高亮的那条任务生成，路径 / 盘型 / "
                                        "工具改了会立即反映；无路径时只给引导，不输出空命令。"));
        // The two early returns keep command() from being called without a job or with a blank
        // source path; each shows a hint on what to fill in instead.
        if (!target) return out.child(el("div").cls("muted").text("添加一个任务后这里显示命令。"));
        if (text::isBlank(target->sourcePath))
            return out.child(el("div").cls("muted").text(
                "「" + target->title + "」还没填「源路径」，补上盘符 / ISO / 文件夹后这里显示命令。"));
        return out.child(el("pre").cls("cmd").text(command(*target)))
            .child(
                el("div")
                    .cls("copy-hint")
                    .text("MakeMKV/eac3to 需本机已安装并在 PATH 中；DGIndexNV 用于建立索引供滤镜链调用。"));
    }

    ui::ViewContext& cx_;
    std::shared_ptr<platform::KeyValueStorage> toolStorage_;
    // Kept between renders. The input handlers hold references to its strings, so it is changed by
    // assignment in place and must not become an object that is replaced.
    SourceForm form_;
    std::optional<std::string> chosen_;   // the row chosen as the preview's target
    std::optional<std::string> editing_;  // the job the form is editing
    // Passed to both path fields of the form at every render, so it has to outlast a single
    // render.
    Pickers pickers_;
};

}  // namespace

std::unique_ptr<ui::View> makeSourceView(ui::ViewContext& cx,
                                         std::shared_ptr<platform::KeyValueStorage> toolStorage) {
    // command() dereferences the storage without a test, so a caller that passes its own must not
    // pass null.
    return std::make_unique<SourceView>(cx, std::move(toolStorage));
}

}  // namespace qelvo::views::source
