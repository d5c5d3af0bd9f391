/*
 * Draws the mux page from two sources: the MuxDraft kept inside the view and the saved jobs held
 * by the store. Input handlers write straight into the draft, and the command panel turns that
 * draft and the tool paths into an mkvmerge command. Saving passes the same job value, built by
 * jobBeingDefined, to the store, whose jobs of the active team fill the lower table. The buttons
 * that add, save or delete are disabled without the edit right, and their handlers ask for that
 * right again before changing anything.
 */
#include "mux_view.h"

#include "lib/text/trim.h"
#include "mux_draft.h"
#include "state/store.h"
#include "state/team.h"
#include "tools/mkvmerge_command.h"
#include "ui/kit/button.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "ui/kit/table.h"
#include "views/tool_paths/command_box.h"

namespace qelvo::views::mux {

namespace {

using state::MuxJob;
using state::MuxTrack;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::field;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::tableCell;
using ui::kit::tableRow;

// Sets only the look and the disabled flag. The caller attaches the click handler, which has to
// check the right itself.
ui::Element deleteButton(bool editable) {
    return button("×").attr("aria-label", "删除").cls("ghost").cls("danger").flag("disabled", !editable);
}

class MuxView final : public ui::View {
public:
    MuxView(ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage)
        : cx_(cx), toolStorage_(std::move(toolStorage)) {}

    NodePtr render() override {
        const bool editable = cx_.editable();
        return el("div")
            .cls("mux-view")
            .child(pageHead("封装发布", "把视频、音轨、字幕、字体附件与章节合并为一个发布文件。"))
            .child(el("div").cls("grid2").child(jobPanel(editable)).child(commandPanel()))
            .child(savedPanel(editable))
            .build();
    }

private:
    std::string command() const {
        return tools::mkvmergeCommand(jobBeingDefined(draft_), tools::readToolPaths(*toolStorage_));
    }

    // Binds a text input to a string by reference: the handler writes to `value` after this method
    // has returned. Pass only strings that live as long as the view, such as members of draft_; a
    // local variable would leave the handler with a dangling reference.
    ui::Element input(const std::string& label, std::string& value, bool editable) {
        return el("input")
            .attr("type", "text")
            .attr("aria-label", label)
            .flag("disabled", !editable)
            .value(value)
            .onInput([&value](const Event& e) { value = e.value; });
    }

    NodePtr jobPanel(bool editable) {
        auto out = panel("mux-job", "作业定义");
        out.child(field("作业名", input("作业名", draft_.name, editable)));
        out.child(field("输出文件",
                        input("输出文件", draft_.output, editable)
                            .attr("placeholder", "如 D:\\release\\QELVO_EP01.mkv"),
                        "发布文件的完整路径（含文件名与 .mkv 后缀），命令生成后可直接复制执行。")
                      .style("margin-top: 8px"));
        out.child(el("div")
                      .cls("row")
                      .style("margin-top: 8px")
                      .child(field("标题（mux 内标题）", input("标题（mux 内标题）", draft_.title, editable))
                                 .style("flex: 1 1 0"))
                      .child(field("章节文件（可选）", input("章节文件（可选）", draft_.chapters, editable)
                                                           .attr("placeholder", "E:/work/chapters.xml"))
                                 .style("flex: 1 1 0")));
        out.child(el("h4").style("margin-top: 16px").text("轨道"));
        out.child(entryRow(editable));
        out.child(trackTable(editable));
        out.child(button("保存作业", true)
                      .style("margin-top: 12px")
                      .flag("disabled", !editable)
                      .onClick([this](const Event&) {
                          // A job without tracks is not saved, and the click then does nothing.
                          // The draft stays as it is after saving, so the user can go on from it
                          // to define the next job.
                          if (cx_.editable() && !draft_.tracks.empty())
                              cx_.store.addMuxJob(jobBeingDefined(draft_));
                      }));
        return out;
    }

    NodePtr entryRow(bool editable) {
        // A reference into draft_, not a copy, because the inputs below keep references to its
        // strings for their handlers.
        MuxTrack& entry = draft_.entry;
        auto row = el("div").cls("row").cls("track-entry").style("align-items: center");
        row.child(ui::kit::GlassSelect{
            .value = entry.kind,
            .options = {{"video", "video"}, {"audio", "audio"}, {"subtitle", "subtitle"}, {"font", "font"}},
            .onChange = [this](const std::string& v) { draft_.entry.kind = v; },
            .disabled = !editable,
            .className = "track-kind"});
        row.child(
            input("文件路径", entry.path, editable).attr("placeholder", "文件路径").style("flex: 1 1 0"));
        // Fonts get no language or track name input. The two values stay in the entry meanwhile,
        // so they are back when another kind is chosen.
        if (entry.kind != "font") {
            row.child(input("语言", entry.lang, editable).attr("placeholder", "语言").style("width: 70px"));
            row.child(
                input("轨道名", entry.name, editable).attr("placeholder", "轨道名").style("width: 110px"));
        }
        row.child(button("加轨道").flag("disabled", !editable).onClick([this](const Event&) {
            if (cx_.editable()) addTrack(draft_);
        }));
        return row;
    }

    NodePtr trackTable(bool editable) {
        std::vector<NodePtr> rows;
        for (const MuxTrack& track : draft_.tracks) {
            // Language "jpn" with the name "Main" reads "jpn · Main"; without a name it is just
            // "jpn".
            const std::string language = track.lang + (track.name.empty() ? "" : " · " + track.name);
            rows.push_back(
                tableRow()
                    .key(track.id)
                    .attr("data-track", track.id)
                    .child(tableCell().child(el("span").cls("tag").cls("acc").text(track.kind)))
                    .child(tableCell().cls("path-cell").text(track.path))
                    .child(tableCell().cls("muted").text(language))
                    .child(
                        tableCell().child(deleteButton(editable).onClick([this, id = track.id](const Event&) {
                            // The id was captured by value because the handler runs after this
                            // loop has ended, when `track` is no longer a usable reference.
                            // Looking the track up by id also keeps the right one selected after
                            // earlier rows have been deleted and positions have shifted.
                            if (!cx_.editable()) return;
                            std::erase_if(draft_.tracks, [&](const MuxTrack& t) { return t.id == id; });
                        }))));
        }
        return ui::kit::table("track-table", {}, std::move(rows)).style("margin-top: 10px");
    }

    NodePtr commandPanel() {
        auto out = panel("mux-command", "生成的 mkvmerge 命令");
        // An output path of nothing but blanks counts as missing, so the hint is shown and no
        // command is built.
        if (!text::isBlank(draft_.output)) {
            // Hands over a function instead of a finished string, so a call works from the draft
            // and the tool paths as they are at that moment.
            out.child(commandWithCopy(cx_, [this] { return command(); }));
        } else {
            out.child(
                el("div").cls("muted").text("填写左侧「输出文件」路径后，这里会实时生成 mkvmerge 命令。"));
        }
        return out.child(el("div").cls("note").text(
            "字体务必作为附件（--attach-file）打入 MKV，否则播放端缺字体时特效字幕会回退，破坏排版。"));
    }

    NodePtr savedPanel(bool editable) {
        const auto& s = cx_.store.state();
        std::vector<NodePtr> rows;
        for (const MuxJob& job : s.muxJobs) {
            // Jobs of other teams stay in the store and are merely left out of the table.
            if (!state::inTeam(job, s.activeTeamId)) continue;
            rows.push_back(tableRow()
                               .key(job.id)
                               .attr("data-job", job.id)
                               .child(tableCell().text(job.name))
                               .child(tableCell().cls("path-cell").text(job.output))
                               .child(tableCell().text(std::to_string(job.tracks.size())))
                               .child(tableCell().child(
                                   deleteButton(editable).onClick([this, id = job.id](const Event&) {
                                       if (cx_.editable()) cx_.store.delMuxJob(id);
                                   }))));
        }
        // Read before the rows are moved into the table below; after the move the vector's content
        // can no longer be relied on.
        const bool none = rows.empty();
        auto out = panel("mux-saved", "已保存作业")
                       .child(ui::kit::table("", {{"作业"}, {"输出"}, {"轨道数"}, {}}, std::move(rows)));
        if (none) out.child(el("div").cls("muted").text("暂无保存的作业。"));
        return out;
    }

    // Held by reference, so the context has to outlive the view.
    ui::ViewContext& cx_;
    std::shared_ptr<platform::KeyValueStorage> toolStorage_;
    // Lives only in this view: what has not been saved is gone when the view is destroyed, and a
    // new view starts from the defaults in MuxDraft.
    MuxDraft draft_;
};

}  // namespace

std::unique_ptr<ui::View> makeMuxView(ui::ViewContext& cx,
                                      std::shared_ptr<platform::KeyValueStorage> toolStorage) {
    return std::make_unique<MuxView>(cx, std::move(toolStorage));
}

}  // namespace qelvo::views::mux
