/*
 * Draws the page on which one encode preset is edited and turned into an ffmpeg command. The
 * preset's controls write to a private copy, working_, and each render builds the tree from it
 * again; the store supplies the preset list and is changed only by save() and remove(), which
 * first ask the rules in encode_rules about ids and teams. The input, output and subtitle paths
 * live in the view beside the preset, and command() joins both with the tool paths read from
 * storage.
 */
#include "encode_view.h"

#include "encode_rules.h"
#include "lib/text/trim.h"
#include "records/ids.h"
#include "state/store.h"
#include "state/team.h"
#include "tools/command_text.h"
#include "tools/encode_preset.h"
#include "tools/ffmpeg_command.h"
#include "ui/kit/button.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/page_head.h"
#include "ui/kit/panel.h"
#include "views/tool_paths/command_box.h"
#include "views/tool_paths/path_field.h"
#include "views/tool_paths/tool_paths_panel.h"

#include <algorithm>
#include <map>

namespace qelvo::views::encode {

namespace {

using state::EncodePreset;
using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::field;
using ui::kit::GlassSelect;
using ui::kit::pageHead;
using ui::kit::panel;
using ui::kit::SelectOption;

// For choices whose stored value is also the text to show, such as "yuv420p": each string serves
// as both value and label.
std::vector<SelectOption> plainOptions(std::initializer_list<const char*> values) {
    std::vector<SelectOption> out;
    for (const char* v : values) out.push_back({v, v});
    return out;
}

// A dropdown bound to one setting. It is rebuilt on each render, so set must write the choice to a
// member; a value kept only in the control would be lost with the old tree.
NodePtr select(std::string value, std::vector<SelectOption> options, bool editable,
               std::function<void(const std::string&)> set) {
    return GlassSelect{.value = std::move(value),
                       .options = std::move(options),
                       .onChange = std::move(set),
                       .disabled = !editable};
}

// Handlers made during a render capture this and write to members, never to locals of the render
// that created them, because they run after that render has returned. The view must therefore
// outlive the nodes it hands out.
class EncodeView final : public ui::View {
public:
    // toolStorage must not be null: it is dereferenced here for panel_ and again whenever the
    // command is built. The view shares its ownership, so the reference held by panel_ stays
    // valid.
    EncodeView(ui::ViewContext& cx, std::shared_ptr<platform::KeyValueStorage> toolStorage)
        : cx_(cx),
          toolStorage_(std::move(toolStorage)),
          pickers_(cx.platform.dialogs, cx.invalidate),
          panel_(*toolStorage_, pickers_, cx.toasts) {
        // The view opens on the active team's first preset, or on the default when the team has
        // none. The preset is copied at once, because shown holds pointers into the store's state.
        auto shown = shownPresets();
        working_ = shown.empty() ? tools::defaultPreset() : *shown.front();
    }

    NodePtr render() override {
        // Asked once per render and passed down, so the preset and path controls of one tree agree
        // on whether they are disabled.
        const bool editable = cx_.editable();
        return el("div")
            .cls("encode-view")
            .child(head(editable))
            .child(el("div")
                       .cls("grid2")
                       .child(parameterPanel(editable))
                       .child(pathsPanel(editable))
                       .child(panel_.render()))
            .build();
    }

private:
    // The pointers lead into the store's own list, so they are good only until the store changes.
    // Callers use them at once and never keep them in a handler.
    std::vector<const EncodePreset*> shownPresets() const {
        const auto& s = cx_.store.state();
        std::vector<const EncodePreset*> out;
        for (const auto& p : s.presets)
            if (state::inTeam(p, s.activeTeamId)) out.push_back(&p);
        return out;
    }

    // --- the head: preset choice, new, save, delete ---

    NodePtr head(bool editable) {
        std::vector<SelectOption> options;
        for (const EncodePreset* p : shownPresets()) options.push_back({p->id, p->name});
        // Looks the presets up again when a choice is made instead of capturing the pointers
        // gathered for the options. The chosen record replaces the whole working copy, so unsaved
        // edits are dropped; an id no longer in the list changes nothing.
        auto choose = [this](const std::string& id) {
            for (const EncodePreset* p : shownPresets())
                if (p->id == id) working_ = *p;
        };
        // The dropdown sets no disabled flag, unlike the buttons beside it: choosing a preset
        // touches only the working copy, so it needs no right to edit. After "新建预设" the working id
        // matches none of the options until the preset is saved.
        return pageHead("编码导出",
                        "把 CRF·preset·Codec·分辨率·码率上限·两遍这些旋钮可视化，并生成可直接执行的 "
                        "ffmpeg 命令")
            .child(
                el("div")
                    .cls("row")
                    .cls("preset-bar")
                    .child(GlassSelect{.value = working_.id,
                                       .options = std::move(options),
                                       .onChange = choose,
                                       .className = "preset-select"})
                    .child(button("新建预设").flag("disabled", !editable).onClick([this](const Event&) {
                        newPreset();
                    }))
                    .child(button("保存预设", true).flag("disabled", !editable).onClick([this](const Event&) {
                        save();
                    }))
                    .child(button("删除")
                               .cls("ghost")
                               .cls("danger")
                               .flag("disabled", !editable)
                               .onClick([this](const Event&) { remove(); })));
    }

    void newPreset() {
        // Asked again although the button can be disabled, since that flag holds the answer from
        // the last render. save() and remove() do the same.
        if (!cx_.editable()) return;
        working_ = tools::defaultPreset();
        // The default brings its own id along. With a fresh one, the later save adds a record
        // instead of replacing whatever is stored under the default's id. Nothing reaches the
        // store before that save.
        working_.id = state::newId("preset");
        working_.name = "新预设";
    }

    void save() {
        if (!cx_.editable()) return;
        const auto& s = cx_.store.state();
        EncodePreset saved = presetToSave(working_, s.presets, s.activeTeamId);
        // Taken over before saved is moved into the store. presetToSave may have given the record
        // a new id and team; if working_ kept the old ones, the next save would meet the same
        // conflict and add yet another preset instead of updating this one.
        working_ = saved;  // the working copy is the stored record
        cx_.store.upsertPreset(std::move(saved));
    }

    void remove() {
        if (!cx_.editable()) return;
        const auto& s = cx_.store.state();
        // Only the stored record goes. The working copy stays on screen with its id, so a later
        // save can store it again.
        if (presetDeletable(s.presets, working_.id, s.activeTeamId)) cx_.store.delPreset(working_.id);
    }

    // --- the parameter panel ---

    // A number input that shows the user's own text while it still reads as
    // the field's value ("2." while typing "2.5"), else `shown`.
    NodePtr numberInput(const std::string& name, double current, std::string shown, int width, bool editable,
                        std::function<void(std::optional<double>)> set) {
        // Texts are kept by name, so two number inputs with the same name would overwrite each
        // other's text.
        auto typed = typed_.find(name);
        // Text that is blank or not a number counts as 0, matching the setters, which store 0 or
        // no value for it. An emptied input thus stays empty instead of being refilled. When the
        // field changes by another route, say from 20 to 23 by choosing a preset, the kept "20" no
        // longer matches and shown is used.
        if (typed != typed_.end() && typedNumber(typed->second).value_or(0) == current) shown = typed->second;
        return el("input")
            .attr("type", "number")
            .attr("aria-label", name)
            .style("width: " + std::to_string(width) + "px")
            .flag("disabled", !editable)
            .value(shown)
            .onInput([this, name, set = std::move(set)](const Event& e) {
                // The raw text is kept because the parsed number cannot give it back: "2." and "2"
                // are both 2. The setter gets no value for blank or unreadable text, and each
                // caller decides what to store then.
                typed_[name] = e.value;
                set(typedNumber(e.value));
            });
    }

    // The control and its text share one label element. The event's text is turned into a bool
    // here, with "1" meaning on, so that callers deal only with the setting itself.
    NodePtr checkbox(const std::string& label, bool on, bool editable, std::function<void(bool)> set,
                     std::string title = {}) {
        auto box = el("input")
                       .attr("type", "checkbox")
                       .checked(on)
                       .flag("disabled", !editable)
                       .onChange([set = std::move(set)](const Event& e) { set(e.value == "1"); });
        auto out = el("label").cls("check").child(box).text(label);
        if (!title.empty()) out.title(std::move(title));
        return out;
    }

    NodePtr parameterPanel(bool editable) {
        auto out = panel("preset-panel", "预设参数")
                       .child(el("div")
                                  .cls("section-desc")
                                  .text("调整旋钮即时生成 ffmpeg 命令，可「保存预设」复用到其他集。CRF "
                                        "为质量模式（越小越清晰、文件越大）；两遍编码用于锁定目标体积。"))
                       .child(nameRow(editable))
                       .child(videoRow(editable))
                       .child(pictureRow(editable))
                       .child(el("hr"))
                       .child(rateControl(editable))
                       .child(el("hr"))
                       .child(audioRow(editable));
        // The option is drawn only for mp4, but fastStart itself is left alone when the container
        // changes, so going to mkv and back to mp4 finds the earlier choice.
        if (working_.container == "mp4")
            out.child(el("div")
                          .cls("row")
                          .style("margin-top: 10px")
                          .child(checkbox(" MP4 faststart（网页秒开）", working_.fastStart, editable,
                                          [this](bool on) { working_.fastStart = on; })));
        return out;
    }

    // The preset's name and its container.
    NodePtr nameRow(bool editable) {
        return el("div")
            .cls("row")
            .child(field("预设名称", el("input")
                                         .attr("type", "text")
                                         .attr("aria-label", "预设名称")
                                         .style("width: 200px")
                                         .flag("disabled", !editable)
                                         .value(working_.name)
                                         .onInput([this](const Event& e) { working_.name = e.value; })))
            .child(
                field("容器", select(working_.container, {{"mp4", "MP4"}, {"mkv", "MKV"}, {"webm", "WEBM"}},
                                     editable, [this](const std::string& v) { working_.container = v; })));
    }

    // Codec, quality (CRF, in the codec's range) and speed.
    NodePtr videoRow(bool editable) {
        // w is only for reading during this render; the handlers go through this. numberInput gets
        // the fixed name "CRF", not the label with the range, so the typed text is still found
        // after a codec change alters that label.
        const EncodePreset& w = working_;
        // The range feeds only the label. The input does not hold the value to it, and choosing
        // another codec leaves crf as it was.
        const auto range = tools::crfRange(w.videoCodec);
        const std::string crfLabel =
            range ? "CRF（" + std::to_string(range->low) + "–" + std::to_string(range->high) + "）" : "CRF";
        std::vector<SelectOption> codecs;
        for (const auto& c : tools::videoCodecs())
            codecs.push_back({std::string(c.codec), std::string(c.name)});
        return el("div")
            .cls("row")
            .style("margin-top: 10px")
            .child(field("视频编码", select(w.videoCodec, std::move(codecs), editable,
                                            [this](const std::string& v) { working_.videoCodec = v; })))
            .child(field(crfLabel,
                         numberInput("CRF", w.crf, tools::numberText(w.crf), 90, editable,
                                     [this](std::optional<double> v) { working_.crf = v.value_or(0); })))
            .child(
                field("编码速度", select(w.preset,
                                         plainOptions({"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                       "medium", "slow", "slower", "veryslow"}),
                                         editable, [this](const std::string& v) { working_.preset = v; })));
    }

    // Resolution, pixel format and tune.
    NodePtr pictureRow(bool editable) {
        const EncodePreset& w = working_;
        return el("div")
            .cls("row")
            .style("margin-top: 10px")
            .child(
                field("分辨率", select(w.resolution,
                                       {{"original", "原始"},
                                        {"1920", "1920p"},
                                        {"1280", "1280p"},
                                        {"720", "720p"},
                                        {"480", "480p"}},
                                       editable, [this](const std::string& v) { working_.resolution = v; })))
            .child(field("像素格式", select(w.pixFmt, plainOptions({"yuv420p", "yuv420p10le", "yuv444p"}),
                                            editable, [this](const std::string& v) { working_.pixFmt = v; })))
            .child(
                field("色调 tune",
                      select(w.tune.value_or(""),
                             {{"", "无"}, {"animation", "animation"}, {"film", "film"}, {"grain", "grain"}},
                             editable, [this](const std::string& v) {
                                 // A dropdown deals in strings while tune is optional, so the
                                 // option "无" carries an empty value. It is turned back into no
                                 // value here, the reverse of the value_or above.
                                 working_.tune = v.empty() ? std::nullopt : std::optional<std::string>(v);
                             })));
    }

    // Audio codec and bitrate, and what becomes of the subtitles.
    NodePtr audioRow(bool editable) {
        // The bitrate input stays in place whichever audio codec is chosen, and changing the codec
        // does not alter the bitrate. A blank bitrate is stored as 0.
        const EncodePreset& w = working_;
        return el("div")
            .cls("row")
            .child(field("音频编码",
                         select(w.audioCodec, plainOptions({"aac", "copy", "flac", "opus", "ac3"}), editable,
                                [this](const std::string& v) { working_.audioCodec = v; })))
            .child(field(
                "音频码率 kbps",
                numberInput("音频码率 kbps", w.audioBitrate, tools::numberText(w.audioBitrate), 100, editable,
                            [this](std::optional<double> v) { working_.audioBitrate = v.value_or(0); })))
            .child(field(
                "字幕",
                select(w.subtitleMode, {{"none", "不处理"}, {"soft", "软字幕内封"}, {"burn", "硬字幕烧录"}},
                       editable, [this](const std::string& v) { working_.subtitleMode = v; })));
    }

    // Shows the target bitrate in two-pass mode, and the cap and buffer in single-pass mode.
    // Switching only changes which inputs are drawn: maxrate and bufsize keep their values while
    // hidden and remain in the working copy that is saved and passed to the command.
    NodePtr rateControl(bool editable) {
        const EncodePreset& w = working_;
        const bool twoPass = w.twoPass;
        const double target = w.targetBitrate.value_or(0);
        auto row = el("div").cls("row").cls("rate-row");
        row.child(checkbox(
            " 两遍编码（定体积）", twoPass, editable,
            [this](bool on) {
                working_.twoPass = on;
                const double current = working_.targetBitrate.value_or(0);
                // Makes sure the record really holds a target once the box is used: none or 0
                // becomes 2000, while 3500 stays 3500. The 2000 in the input below is only display
                // text and would not reach the command by itself.
                working_.targetBitrate = current != 0 ? current : 2000;
            },
            "两遍编码：第一遍分析复杂度，第二遍按目标码率分配比特"));
        // Clearing this input stores 0. numberInput then finds that the kept empty text also reads
        // as 0 and leaves the field blank, so the fallback of 2000 does not jump in while a new
        // number is being typed.
        if (twoPass)
            row.child(field("目标码率 kbps", numberInput("目标码率 kbps", target,
                                                         tools::numberText(target != 0 ? target : 2000), 100,
                                                         editable, [this](std::optional<double> v) {
                                                             working_.targetBitrate = v.value_or(0);
                                                         })));
        auto out = el("div").child(row);
        out.child(
            el("div")
                .cls("field-hint")
                .style("margin-top: 4px")
                .text("两遍编码：先粗扫一遍分析画面复杂度，第二遍按目标码率精细分配比特——成品体积最接近目标，"
                      "但耗时约为单遍两倍，发布定体积时勾选；日常粗切用单遍 CRF 即可。勾选后命令区会给出 ")
                .child(el("code").text("-pass 1"))
                .text(" / ")
                .child(el("code").text("-pass 2"))
                .text(" 两条命令，它们共用同名 ")
                .child(el("code").text(".pass"))
                .text(" 统计文件（跑完可删），必须在同一目录下依次执行。"));
        // The example in the text works out as 2000 kbps × 1440 s = 2880000 kilobits, and divided
        // by 8 that is 360000 kB, or about 360 MB. It covers the video stream alone.
        out.child(el("div")
                      .cls("field-hint")
                      .style("margin-top: 2px")
                      .text(twoPass
                                ? "目标码率即期望的视频码率，体积 ≈ 码率 × 时长 ÷ 8（如 2000kbps × 24 分钟 ≈ "
                                  "360MB）。"
                                : "单遍模式可用「码率上限 + 缓冲」限制码率波动：上限 = 允许的峰值，缓冲 = "
                                  "波动窗口；网页 / 直播场景建议上限取目标 1.5 倍、缓冲取上限 2 倍。"));
        if (!twoPass) {
            // No value and 0 both show as an empty input, the counterpart of the setter below,
            // which stores both as no value.
            auto optionalNumber = [](const std::optional<double>& v) {
                return v && *v != 0 ? tools::numberText(*v) : std::string();
            };
            // An empty input or 0 removes the field.
            auto setter = [this](std::optional<double> EncodePreset::*fieldOf) {
                // The member pointer lets one handler serve both fields. It is captured by value
                // because setter and its argument are gone by the time the user types.
                return [this, fieldOf](std::optional<double> v) {
                    working_.*fieldOf = v && *v != 0 ? v : std::nullopt;
                };
            };
            // An absent value is passed as 0, so a typed "0" stays visible: the setter removes the
            // field, current becomes 0, and the kept text still reads as 0.
            out.child(el("div")
                          .cls("row")
                          .style("margin-top: 8px")
                          .child(field("码率上限 kbps（可选）",
                                       numberInput("码率上限 kbps（可选）", w.maxrate.value_or(0),
                                                   optionalNumber(w.maxrate), 120, editable,
                                                   setter(&EncodePreset::maxrate))))
                          .child(field("缓冲 kbps", numberInput("缓冲 kbps", w.bufsize.value_or(0),
                                                                optionalNumber(w.bufsize), 120, editable,
                                                                setter(&EncodePreset::bufsize)))));
        }
        return out;
    }

    // --- input, output and the command ---

    std::string command() const {
        // The tool paths are read from storage on every call instead of being cached, so the
        // command follows whatever is stored at that moment.
        return tools::ffmpegCommand(working_, paths_, tools::readToolPaths(*toolStorage_));
    }

    NodePtr pathsPanel(bool editable) {
        // Each container's file extension is its own name.
        const std::string& ext = working_.container;
        auto out = panel("io-panel", "输入 / 输出");
        out.child(PathField{.label = "输入文件",
                            .value = paths_.input,
                            .onChange = [this](const std::string& v) { paths_.input = v; },
                            .kind = PathKind::File,
                            .disabled = !editable,
                            .placeholder = "如 D:\\raw\\title00.mkv"}
                      .build(pickers_));
        // The container shapes only the label and the placeholder. Choosing another one does not
        // rewrite an output path that has already been entered.
        out.child(PathField{.label = "输出文件（." + ext + "）",
                            .value = paths_.output,
                            .onChange = [this](const std::string& v) { paths_.output = v; },
                            .kind = PathKind::File,
                            .disabled = !editable,
                            .placeholder = "如 D:\\out\\EP01." + ext,
                            .style = "margin-top: 8px"}
                      .build(pickers_));
        // Hidden in mode "none", the subtitle path stays and still reaches the command.
        if (working_.subtitleMode != "none")
            out.child(PathField{.label = "字幕文件（ASS/SRT）",
                                .value = paths_.subtitle,
                                .onChange = [this](const std::string& v) { paths_.subtitle = v; },
                                .kind = PathKind::File,
                                .disabled = !editable,
                                .placeholder = "如 D:\\work\\EP01.ass",
                                .style = "margin-top: 8px"}
                          .build(pickers_));
        out.child(el("h4").style("margin-top: 16px").text("生成的 ffmpeg 命令"));
        // Both paths are needed before a command is shown; a path of spaces alone counts as
        // missing.
        if (!text::isBlank(paths_.input) && !text::isBlank(paths_.output)) {
            // Passes a function, not finished text, so that each call builds the command from the
            // members as they are then. It captures this, so it must not be called once the view
            // is gone.
            out.child(commandWithCopy(cx_, [this] { return command(); }));
        } else {
            out.child(el("div").cls("muted").text("填写上方输入 / 输出路径后，这里会实时生成 ffmpeg 命令。"));
        }
        // The check looks at the preset alone, so its result appears even while the paths are
        // empty. Warnings inform without blocking: neither save() nor the command consults them.
        const auto warnings = tools::presetWarnings(working_);
        if (warnings.empty()) {
            out.child(el("div").cls("note").text("预设通过校验，可直接用于压制或写入批处理。"));
        } else {
            auto list = el("ul");
            for (const auto& w : warnings) list.child(el("li").text(w));
            out.child(el("div").cls("warn-box").child(el("b").text("校验提示")).child(list));
        }
        return out;
    }

    // Held by reference, so the context must outlive the view.
    ui::ViewContext& cx_;
    std::shared_ptr<platform::KeyValueStorage> toolStorage_;
    // A full copy, not a pointer into the store, so edits stay private until save() and the copy
    // survives the deletion of its record.
    EncodePreset working_;
    // Not part of the preset: choosing, creating or saving one leaves these paths as they are.
    tools::EncodePaths paths_;
    std::map<std::string, std::string> typed_;  // number inputs' own texts, by label
    // Must stay declared after toolStorage_ and before panel_. Members are built in declaration
    // order, and panel_ is handed both; destruction runs in reverse, so panel_ goes first.
    Pickers pickers_;
    ToolPathsPanel panel_;
};

}  // namespace

// The class is local to this source, so callers get it only as a ui::View. The view keeps a
// reference to cx and a share in toolStorage.
std::unique_ptr<ui::View> makeEncodeView(ui::ViewContext& cx,
                                         std::shared_ptr<platform::KeyValueStorage> toolStorage) {
    return std::make_unique<EncodeView>(cx, std::move(toolStorage));
}

}  // namespace qelvo::views::encode
