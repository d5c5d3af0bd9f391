/*
 * Shows the subtitle editor and turns its controls into document operations. Each render reads the
 * active document afresh and lays out the import, timing, media, preview, style, line and export
 * panels; without a document only a notice and the import panel appear. Edits go through the
 * shared EditorDocument, whose selection and play head the panels have in common, and come back by
 * way of the store and the next render. The view itself keeps only half-typed fields, the chosen
 * encoding and the export text, which a timer brings up to date after edits pause.
 */
#include "editor_view.h"

#include "editor_document.h"
#include "editor_rules.h"
#include "lib/subtitle/decode.h"
#include "lib/text/ascii_case.h"
#include "line_table.h"
#include "media_panel.h"
#include "panel.h"
#include "platform/lifetime_guard.h"
#include "preview_fonts.h"
#include "preview_panel.h"
#include "state/store.h"
#include "state/team_document.h"
#include "styles_panel.h"
#include "ui/kit/button.h"
#include "ui/kit/copy_text.h"
#include "ui/kit/field.h"
#include "ui/kit/glass_select.h"
#include "ui/kit/page_head.h"
#include "ui/kit/pickers.h"
#include "ui/kit/toasts.h"

#include <chrono>
#include <optional>

namespace qelvo::views::editor {

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;
using ui::kit::pageHead;
using ui::kit::ToastKind;

// The export box follows the document once typing pauses: serialising and
// sending a long document on every keystroke would cost more than the keystroke.
constexpr std::chrono::milliseconds exportSettle{300};

// Only subtitle files are read from a drop: anything else would replace the
// document with an empty one.
bool isSubtitleFile(const std::string& path) {
    // Looking for the last dot or slash at once keeps a dot in a folder name from counting:
    // "/a.b/clip" stops at the slash and is refused, while "/a.b/clip.SRT" gives "srt".
    auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    const std::string ext = text::asciiLower(path.substr(dot + 1));
    return ext == "srt" || ext == "ass" || ext == "ssa" || ext == "vtt";
}

// Handlers capture `this` and run after the render that made them, so operations that change the
// document go by the right and the document as they are then, not as they were drawn.
class EditorView final : public ui::View {
public:
    explicit EditorView(ui::ViewContext& cx)
        : cx_(cx), document_(cx), table_(document_, cx.runtime), media_(cx, document_) {}
    ~EditorView() override {
        // The timer's callback captures `this`, so a waiting timer must not outlive the view.
        if (exportTimer_) cx_.platform.dispatcher.cancel(*exportTimer_);
    }

    // The panels after the early return take the document by reference and need one to exist. The
    // import panel takes none, which is why it can serve both cases.
    NodePtr render() override {
        const state::SubtitleDoc* doc = document_.doc();
        auto root = el("div").cls("editor-view");
        // A team without a document of its own yet starts it from here.
        if (!doc) return root.child(emptyPanel()).child(importPanel());
        media_.listenForKeys(root);
        root.child(head(*doc))
            .child(importPanel())
            .child(timingPanel())
            .child(mediaPanel(*doc))
            .child(preview_.render(*doc));
        // Styles are offered for ASS only, as the SRT text is written from the lines alone.
        if (doc->format == "ass") root.child(stylesPanel(*doc, document_));
        return root.child(table_.render(*doc)).child(exportPanel(*doc));
    }

private:
    bool editable() const { return document_.editable(); }

    NodePtr emptyPanel() { return panel("editor-empty").child(el("p").text("尚未导入字幕。")); }

    NodePtr head(const state::SubtitleDoc& doc) {
        return pageHead("字幕编辑 · " + text::asciiUpper(doc.format),
                        "视频 + "
                        "真波形打轴；点击任意字幕行即把视频跳到对应时间点；字幕样式实时呈现在视频画面里"
                        "（字体·字号·粗斜体·下划线·删除线·颜色·描边·顶底位置）；支持「左右 / "
                        "上下」布局丝滑切换。")
            .child(el("span").cls("pill").cls("line-count").text(std::to_string(doc.events.size()) + " 条"));
    }

    NodePtr importPanel() {
        // Read once, so all the controls of this panel agree within one render.
        const bool can = editable();
        return panel("import-panel", "导入 / 载入")
            .onDrop([this](const Event&) { importDropped(); })
            .child(el("div")
                       .cls("section-desc")
                       .text("三种入口：直接选本地字幕文件（.srt / .ass / .ssa，自动识别 UTF-8 与 GBK）、把 "
                             "SRT / ASS "
                             "文本粘贴进下面的框、或点「载入示例」体验完整流程。以 ")
                       .child(el("code").text("["))
                       .child(ui::text(" 开头的内容会识别为 ASS。")))
            .child(el("div")
                       .cls("row")
                       .child(button("选择字幕文件", true)
                                  .title("支持 .srt / .ass / .ssa；UTF-8 与 GBK 编码都能读")
                                  .attr("aria-disabled", can ? "false" : "true")
                                  .onClick([this](const Event&) { chooseFile(); }))
                       .child(encodingChooser(can))
                       .child(el("span").cls("muted").text("导入会覆盖编辑器里现有的字幕与翻译句段")))
            .child(el("textarea")
                       .attr("rows", "3")
                       .cls("paste-box")
                       .attr("placeholder", "粘贴 SRT 或 ASS 内容（以 [ 开头识别为 ASS）")
                       .value(paste_)
                       .onInput([this](const Event& e) { paste_ = e.value; }))
            .child(el("div")
                       .cls("row")
                       .child(button("解析导入", true).flag("disabled", !can).onClick([this](const Event&) {
                           // Pasted text has no file name, so one is made from how the text
                           // begins. The box keeps its text after the import.
                           document_.importText(paste_, pastedName(paste_));
                       }))
                       .child(button("载入示例").flag("disabled", !can).onClick([this](const Event&) {
                           document_.importSample();
                       })));
    }

    // The encoding files are read in: detected, or one the user chose when
    // the detected one gave mojibake; a choice reads the last file again.
    NodePtr encodingChooser(bool can) {
        ui::kit::GlassSelect select;
        select.value = encoding_;
        // The empty value stands for detection, matching what `encoding_` starts with and what
        // `importFile` takes as detected.
        select.options.push_back({"", "自动识别编码"});
        for (std::string_view name : subtitle::subtitleEncodings)
            select.options.push_back({std::string(name), std::string(name)});
        select.disabled = !can;
        select.title = "按所选编码重新读取上次的字幕文件";
        select.className = "encoding-select";
        select.onChange = [this](const std::string& encoding) {
            // Kept for later files too, picked or dropped, and not just for the reread below.
            encoding_ = encoding;
            // This is a full import of the file, so edits made since it was last read are
            // replaced. Without an earlier file only the choice is remembered.
            document_.rereadLastFile(encoding_);
        };
        return select.build();
    }

    void chooseFile() {
        // The button is marked with aria-disabled and not with the disabled flag, so clicks can
        // still arrive without the right.
        if (!editable()) return;
        // The answer comes through a callback, and the view may have been replaced by then; the
        // guard ties the callback to the view's lifetime.
        ui::kit::pickFile(cx_.platform.dialogs, "选择字幕文件", "",
                          guard_.guarded([this](std::optional<std::string> path) {
                              // No path means nothing was chosen. `encoding_` is read when the
                              // answer comes, and `importFile` asks for the right again, as both
                              // may have changed while the dialog was open.
                              if (path) document_.importFile(*path, encoding_);
                          }),
                          {"srt", "ass", "ssa", "vtt"});
    }

    void importDropped() {
        // The event carries nothing used here: the paths come from the platform's list of dropped
        // files.
        auto paths = cx_.platform.droppedFiles.take();
        if (paths.empty() || !editable()) return;
        // Only the first path counts. When several files are dropped the others are ignored,
        // whatever their type.
        if (!isSubtitleFile(paths.front())) {
            cx_.toasts.showToast("无法导入", ToastKind::Err, "只能导入 .srt / .ass / .ssa / .vtt 字幕文件");
            return;
        }
        document_.importFile(paths.front(), encoding_);
    }

    // `text` is captured by reference in the input handler, so it must be a member of the view or
    // something that lives as long; a local would dangle. The raw text is stored, so an unfinished
    // entry such as "-" survives a render. A null `step` leaves the attribute out.
    NodePtr numberField(const char* label, std::string& text, const char* step) {
        auto input = el("input")
                         .attr("type", "number")
                         .attr("aria-label", label)
                         .style("width: 120px")
                         .flag("disabled", !editable())
                         .value(text)
                         .onInput([&text](const Event& e) { text = e.value; });
        if (step) input.attr("step", step);
        return ui::kit::field(label, input);
    }

    NodePtr timingPanel() {
        const bool can = editable();
        return panel("timing-panel", "时间轴工具")
            .child(el("div")
                       .cls("section-desc")
                       .text("整体平移用于字幕整体快 / 慢；整体缩放用于帧率或速率不一致导致的累积漂移（以 "
                             "0ms 为参考点）。"))
            .child(el("div")
                       .cls("row")
                       .cls("timing-row")
                       .child(numberField("整体平移 (ms，可负)", shift_, nullptr))
                       .child(button("应用平移")
                                  .title("按上面毫秒数整体平移所有字幕行")
                                  .flag("disabled", !can)
                                  .onClick([this](const Event&) {
                                      if (!editable()) return;
                                      // "-500" moves each line half a second earlier. A blank or
                                      // unreadable field counts as 0, which moves nothing.
                                      document_.shift(numberFieldValue(shift_));
                                      // Back to the neutral value, so a second click does not
                                      // shift the lines again.
                                      shift_ = "0";
                                  }))
                       .child(numberField("整体缩放 (1.0=不变)", scale_, "0.01"))
                       .child(button("应用缩放")
                                  .title("按倍率整体缩放所有时间码")
                                  .flag("disabled", !can)
                                  .onClick([this](const Event&) { applyScale(); })));
    }

    void applyScale() {
        if (!editable()) return;
        // A blank or unreadable field reads as 0 here too, but 0 is no usable factor, so it ends
        // in the toast below and the text stays for correcting.
        const double factor = numberFieldValue(scale_);
        if (!acceptedScaleFactor(factor)) {
            cx_.toasts.showToast("缩放倍率无效", ToastKind::Err, "倍率必须大于 0");
            return;
        }
        document_.scale(factor);
        // Reset for the same reason as the shift: factors multiply, so applying 1.04 twice would
        // scale by 1.0816.
        scale_ = "1";
    }

    // The overlay in the document's preview style, in the font stack the page draws.
    OverlayStyle overlayLook(const state::SubtitleDoc& doc) const {
        // A document without a preview style is drawn with the defaults; they are not written into
        // it.
        const state::PreviewStyle style = doc.previewStyle.value_or(state::PreviewStyle{});
        return overlayStyle(style, fontStack(preview_.detected(), style.fontKey));
    }

    NodePtr mediaPanel(const state::SubtitleDoc& doc) {
        // Any stored value other than "tb" counts as "lr", so one of the two buttons is always
        // shown pressed. `switchLayout` reads the value the same way.
        const std::string layout = cx_.store.state().editorLayout == "tb" ? "tb" : "lr";
        // Used only while this panel is being built, so capturing `layout` by reference is enough.
        // The click handler lives longer and owns its copy of `value`.
        auto segment = [&](const char* label, const char* value, const char* tip) {
            return button(label)
                .cls("seg-btn")
                .cls("on", layout == value)
                .attr("data-layout", value)
                .attr("aria-pressed", layout == value ? "true" : "false")
                .title(tip)
                .onClick([this, value = std::string(value)](const Event&) { switchLayout(value); });
        };
        return panel("media-panel", "视频 / 波形 · 打轴")
            .widget("editor-flip", {{"layout", layout}})
            .child(
                el("div")
                    .cls("row")
                    .cls("media-tools")
                    .child(media_.tools())
                    .child(el("div")
                               .cls("seg")
                               .attr("role", "group")
                               .attr("aria-label", "编辑器布局")
                               .child(segment("左右", "lr", "左右布局：视频在左，波形与工具在右"))
                               .child(segment("上下", "tb", "上下布局：视频在上，波形与工具在下并左右分布")))
                    .child(el("span")
                               .cls("muted")
                               .cls("layout-caption")
                               .text(layout == "lr" ? "左：视频 · 右：波形 + 工具"
                                                    : "上：视频 · 下：波形与工具左右分布")))
            .child(el("div")
                       .cls("editor-split")
                       .cls(layout)
                       .child(el("div").cls("ed-video").child(media_.video(doc, overlayLook(doc))))
                       .child(el("div")
                                  .cls("ed-side")
                                  .child(el("div").cls("ed-wave").child(media_.wave(doc)))
                                  .child(el("div").cls("av-quick").cls("ed-quick").child(media_.quick()))));
    }

    void switchLayout(const std::string& layout) {
        const std::string& now = cx_.store.state().editorLayout;
        // Clicking the layout already shown writes nothing to the store. `now` refers into the
        // store's state, so it is not used after the call below.
        if ((now == "tb" ? "tb" : "lr") == layout) return;
        cx_.store.setEditorLayout(layout);
    }

    // The export box's text, serialised again once edits pause.
    const std::string& shownExport(const state::Shared<state::SubtitleDoc>& doc) {
        // Another team's document shows at once; changes of the team's own
        // settle first.
        if (!exportFor_ || doc->teamId != exportFor_->teamId) {
            // A timer started for the previous team's document has nothing left to do once the
            // text is rebuilt here.
            if (exportTimer_) cx_.platform.dispatcher.cancel(*exportTimer_);
            exportTimer_.reset();
            exportPending_.reset();
            exportFor_ = doc;
            exportText_ = exportText(*doc);
        } else if (doc != exportFor_ && doc != exportPending_) {
            // Renders that bring no new document leave the timer alone; each further change starts
            // it over. Changes at 0 ms and 200 ms are therefore serialised once, at about 500 ms.
            exportPending_ = doc;
            if (exportTimer_) cx_.platform.dispatcher.cancel(*exportTimer_);
            exportTimer_ = cx_.platform.dispatcher.startTimer(exportSettle, [this] {
                // The timer has fired, so its id is dropped before anything can try to cancel it.
                exportTimer_.reset();
                exportPending_.reset();
                // Takes the document active now instead of the one that started the timer. There
                // may be none, and then the old text stays.
                if (auto now = state::activeDocumentRow(cx_.store.state())) {
                    exportFor_ = now;
                    exportText_ = exportText(*now);
                }
                // A timer runs outside any event handler, so the new text would not be drawn
                // without asking.
                cx_.invalidate();
            });
        }
        // While a change settles this is still the earlier text. Downloading and copying do not
        // use it: they serialise the current document.
        return exportText_;
    }

    NodePtr exportPanel(const state::SubtitleDoc& doc) {
        // Follows the same rule as `exportText`, so the labels name the format the box really
        // holds.
        const std::string format = doc.format == "ass" ? "ass" : "srt";
        const std::string other = format == "ass" ? "srt" : "ass";
        return panel("export-panel", "导出")
            .child(el("div")
                       .cls("section-desc")
                       .text("按当前格式（" + text::asciiUpper(format) +
                             "）序列化全部字幕：可直接下载成文件，也可复制到剪贴板。下载带 UTF-8 "
                             "BOM，记事本与常见字幕软件打开都不乱码；"
                             "「另存为」可换成另一种格式（SRT ↔ ASS，样式表会自动补齐）。"))
            // Laying out a long document's text takes the page longer than the
            // table does, so the box reaches the page only when it nears the screen.
            .child(el("div")
                       .cls("export-box-wrap")
                       .lazy()
                       .child(el("textarea")
                                  .attr("rows", "10")
                                  .attr("readonly", "")
                                  .attr("aria-label", "导出内容")
                                  .cls("export-box")
                                  .value(shownExport(state::activeDocumentRow(cx_.store.state())))))
            .child(el("div")
                       .cls("row")
                       .child(button("下载 ." + format, true)
                                  .title("下载为 ." + format + " 文件")
                                  .onClick([this, format](const Event&) { download(format); }))
                       .child(button("另存为 ." + other)
                                  .title("转换成另一种格式再下载")
                                  .onClick([this, other](const Event&) { download(other); }))
                       .child(button("复制 " + text::asciiUpper(format)).onClick([this](const Event&) {
                           copy();
                       })));
    }

    // Needs no edit right, since it leaves the document alone. The document is fetched at the
    // click, so edits the export box has not caught up with are included.
    void download(const std::string& extension) {
        const state::SubtitleDoc* doc = document_.doc();
        if (!doc) return;
        ExportFile file = exportFile(*doc, extension);
        // The answer may come after the view is gone, so the callback holds the toast list and its
        // own copies of the names, and not `this`.
        cx_.platform.downloads.save(
            file.name, std::move(file.bytes),
            [&toasts = cx_.toasts, name = file.name, extension](std::optional<std::string> saved) {
                // An empty answer is taken as a failed save.
                if (saved)
                    toasts.showToast("已导出 ." + extension, ToastKind::Ok, name + " 已存到本机下载目录");
                else
                    toasts.showToast("导出失败", ToastKind::Err, name + " 无法写入本机下载目录");
            });
    }

    // Copies the same kind of text as the export box and not the downloaded file: it has no
    // byte-order mark, and no default style is added to an ASS document without styles.
    void copy() {
        const state::SubtitleDoc* doc = document_.doc();
        if (!doc) return;
        const std::string format = doc->format == "ass" ? "ASS" : "SRT";
        ui::kit::copyText(cx_.platform.clipboard, cx_.toasts, exportText(*doc), "全片已复制",
                          format + " 文本在剪贴板里，" + std::to_string(doc->events.size()) + " 行");
    }

    ui::ViewContext& cx_;
    // Must stay declared before the table, media and preview members: they are constructed from
    // it, so it has to be built first and destroyed last.
    EditorDocument document_;
    LineTable table_;
    MediaPanel media_;
    PreviewPanel preview_{document_};
    // Kept as typed and turned into numbers only when applied.
    std::string paste_, shift_ = "0", scale_ = "1";
    std::string encoding_;  // empty: detected
    // `exportFor_` is the document `exportText_` was made from. `exportPending_` is the newer one
    // the running timer was started for, and null when no change is waiting.
    state::Shared<state::SubtitleDoc> exportFor_, exportPending_;
    std::string exportText_;
    // Holds a value only while a timer is waiting, which is what the destructor relies on.
    std::optional<platform::TimerId> exportTimer_;
    platform::LifetimeGuard guard_;  // last: ends first
};

}  // namespace

// The view keeps a reference to the context, so `cx` must outlive it.
std::unique_ptr<ui::View> makeEditorView(ui::ViewContext& cx) { return std::make_unique<EditorView>(cx); }

}  // namespace qelvo::views::editor
