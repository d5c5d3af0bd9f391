/*
 * Shows the chosen media with a subtitle overlay, a player bar and a waveform, and turns pointer
 * and key input into edits of the subtitle document. Loading a file gets a playback url for the
 * player and starts a decode for the waveform; the player is given the url once the decode ends or
 * the user presses play. The document holds the play head: player reports update it, and seeks go
 * through the document, whose seek handler passes them to the player. Times are milliseconds here
 * and seconds at the player. A press, its moves and its release on the waveform share one drag
 * state, cleared at the release.
 */
#include "media_panel.h"

#include "editor_rules.h"
#include "lib/subtitle/time_code.h"
#include "panel.h"
#include "platform/dialogs.h"
#include "timing_keys.h"
#include "ui/kit/button.h"
#include "ui/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qelvo::views::editor {

namespace {

using ui::el;
using ui::Event;
using ui::NodePtr;
using ui::kit::button;

// Runtime calls address the widgets by these names, so stage() and wave() must set the same
// constants as refs.
constexpr const char* playerRef = "ed-player";
constexpr const char* waveRef = "ed-wave";
// Grab distance for a line's ends, in on-screen pixels.
constexpr double grabPixels = 10;

NodePtr keyHint(const char* key, const char* effect) {
    return el("span").child(el("b").text(key)).child(ui::text(effect));
}

// The overlay: the first line under the play head, else the selected line, dimmed.
struct Overlay {
    std::string text;
    // False makes stage() add the "dim" class.
    bool active = false;
};

Overlay overlayAt(const state::SubtitleDoc& doc, double playHead,
                  const std::optional<std::string>& selected) {
    // Comment lines are notes: a renderer never draws them on the picture.
    auto shown = [](const state::SubtitleEvent& line) { return !line.comment.value_or(false); };
    for (const auto& line : doc.events)
        if (shown(line) && line.start <= playHead && playHead <= line.end) return {line.text, true};
    // A selected comment line matches nothing here, so the result is empty and stage() draws no
    // overlay.
    if (selected)
        for (const auto& line : doc.events)
            if (shown(line) && line.id == *selected) return {line.text, false};
    return {};
}

// Writes the peaks as one flat run of pairs, so the array is twice as long as the list: peaks (-1,
// 2) and (-3, 4) become [-1, 2, -3, 4].
nlohmann::json flatPeaks(const std::vector<waveform::Peak>& peaks) {
    auto out = nlohmann::json::array();
    for (const auto& p : peaks) {
        out.push_back(p.min);
        out.push_back(p.max);
    }
    return out;
}

}  // namespace

MediaPanel::MediaPanel(ui::ViewContext& cx, EditorDocument& document)
    : cx_(cx), document_(document), loader_(cx.platform.dispatcher) {
    // The handler captures this and the document is held by reference, so the destructor has to
    // take the handler out again.
    document_.onSeek([this](double ms) {
        // Milliseconds become seconds: 1500 is sent as 1.5. Without media there is no player
        // element to call.
        if (media_) cx_.runtime.call(playerRef, "seek", {ms / 1000});
    });
}

MediaPanel::~MediaPanel() {
    document_.onSeek({});
    releaseHandle();
}

NodePtr MediaPanel::tools() {
    auto row = el("div")
                   .cls("media-buttons")
                   .child(button(media_ ? "更换音视频" : "选择音视频", true)
                              .title("选择本地音视频文件（mp4/webm/ogg；MKV·HEVC 全格式待桌面端 libVLC）")
                              .onClick([this](const Event&) { choose(); }));
    if (media_)
        row.child(
            button("移除").cls("danger").title("移除当前音视频并释放内存").onClick([this](const Event&) {
                remove();
            }));
    return row;
}

void MediaPanel::choose() {
    platform::OpenDialog request;
    request.title = "选择音视频";
    request.extensions = {"mp4", "m4v", "mov", "webm", "ogg",  "ogv",  "oga", "mkv", "avi",
                          "mp3", "m4a", "aac", "wav",  "flac", "opus", "wma", "ts",  "flv"};
    cx_.platform.dialogs.open(std::move(request), guard_.guarded([this](std::vector<std::string> chosen) {
        // An empty choice keeps the current media, and of several files the first is taken.
        if (!chosen.empty()) load(chosen.front());
    }));
}

void MediaPanel::load(const std::string& path) {
    LoadedMedia next;
    // For a path without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the whole
    // path becomes the name.
    next.name = path.substr(path.find_last_of('/') + 1);
    // Without a playback service, or when it gives no url, the url stays empty. The decode below
    // still runs, so a waveform can appear.
    if (cx_.platform.playback) {
        if (auto url = cx_.platform.playback->create(path)) next.url = *url;
    }
    // Must come before the assignment: it reads the old url from media_, which the next line
    // overwrites.
    releaseHandle();
    media_ = std::move(next);
    document_.follow(0);
    playing_ = false;
    playerDurationMs_ = 0;
    // Zero is not the same as no value: while decoded_ holds a number, wave() shows the decoding
    // progress.
    decoded_ = 0;
    loader_.load(
        path,
        [this](media::DecodeProgress p) {
            // Stored before the rate check, so a repaint made for another reason still shows the
            // latest fraction.
            decoded_ = p.fraction;
            // Each repaint of the editor costs tens of milliseconds of the
            // cores the decoder runs on, and an episode decodes in a second
            // or two: one a second shows the progress of a long file.
            const auto now = std::chrono::steady_clock::now();
            if (now - progressShown_ < std::chrono::seconds(1)) return;
            progressShown_ = now;
            cx_.invalidate();
        },
        [this](media::AudioWaveform waveform, std::string error) {
            // Ends the progress text in wave(), whether the decode succeeded or failed.
            decoded_.reset();
            letPlayerRead();
            if (media_) {
                media_->decodeError = std::move(error);
                media_->durationMs = waveform.durationMs;
                media_->peaks = std::move(waveform.peaks);
                // The peaks travel by this call and not with the widget's data, so ordinary
                // repaints don't carry them. A widget mounted later reports "ready", and onWave()
                // sends them then.
                if (!media_->peaks.empty()) cx_.runtime.call(waveRef, "peaks", {flatPeaks(media_->peaks)});
            }
            cx_.invalidate();
        });
}

// Called once the decode is over, whatever its outcome, or when the user
// plays before that.
void MediaPanel::letPlayerRead() {
    // Runs once per loaded file; later calls return here, so the end of the decode does not seek
    // again after the user has already pressed play.
    if (!media_ || media_->playerReads) return;
    // From the next render on, stage() hands the player the real url instead of an empty one.
    media_->playerReads = true;
    // The play head may have moved meanwhile (a row clicked): the picture starts there.
    if (document_.playHead() > 0) cx_.runtime.call(playerRef, "seek", {document_.playHead() / 1000});
}

// Leaves the url in place, so the caller must replace or drop media_ right after; a second call
// would release the same url twice.
void MediaPanel::releaseHandle() {
    if (media_ && cx_.platform.playback && !media_->url.empty()) cx_.platform.playback->release(media_->url);
}

void MediaPanel::remove() {
    if (!media_) return;
    releaseHandle();
    loader_.cancel();
    cx_.runtime.call(playerRef, "pause");
    media_.reset();
    decoded_.reset();
    playing_ = false;
    playerDurationMs_ = 0;
    // onWave() ignores events while there is no media, so the release of a press still held would
    // not clear these two.
    drag_.reset();
    pending_.reset();
}

// The player's own length wins once it is known, then the decoded one. Zero means unknown, and
// callers check for it before they divide.
double MediaPanel::timelineMs() const {
    if (playerDurationMs_ > 0) return playerDurationMs_;
    return media_ ? media_->durationMs : 0;
}

void MediaPanel::togglePlay() {
    if (!media_) return;
    if (playing_) {
        cx_.runtime.call(playerRef, "pause");
        // Set here and not by a report from the player; of the reports, "ended" is the one that
        // changes it.
        playing_ = false;
    } else {
        // Comes before "play" because until then the player may have no url to play.
        letPlayerRead();
        cx_.runtime.call(playerRef, "play", {document_.playHead() / 1000, muted_});
        playing_ = true;
    }
}

void MediaPanel::seekTo(double ms) { document_.seek(ms); }

// Dragging to zero mutes and any other value unmutes. The mute button changes muted_ alone, so the
// earlier volume is still there when sound returns.
void MediaPanel::setVolume(double v) {
    volume_ = v;
    muted_ = v == 0;
}

void MediaPanel::onPlayer(const Event& e) {
    // A report that arrives after the media was removed must not move the play head.
    if (!media_) return;
    const auto& d = e.detail;
    if (d.contains("time") && d["time"].is_number()) document_.follow(d["time"].get<double>() * 1000);
    if (d.contains("duration") && d["duration"].is_number()) {
        const double s = d["duration"].get<double>();
        // A length that is infinite, not a number or not positive becomes 0, which makes
        // timelineMs() fall back to the decoded length.
        playerDurationMs_ = std::isfinite(s) && s > 0 ? s * 1000 : 0;
    }
    if (d.value("ended", false)) playing_ = false;
}

NodePtr MediaPanel::video(const state::SubtitleDoc& doc, const OverlayStyle& look) {
    if (!media_) return dropZone();
    return el("div").cls("ed-player").child(stage(doc, look)).child(playerBar());
}

NodePtr MediaPanel::dropZone() {
    return el("div")
        .cls("ed-drop")
        .cls("over", dropOver_)
        .attr("role", "button")
        .title("点击选择文件，或把音视频直接拖到这里")
        .onClick([this](const Event&) { choose(); })
        .onDragEnter([this](const Event&) { dropOver_ = true; })
        .onDragLeave([this](const Event&) { dropOver_ = false; })
        .onDrop([this](const Event&) {
            // Reset here as well as on drag leave, so the zone does not keep its hover look after
            // a drop.
            dropOver_ = false;
            auto paths = cx_.platform.droppedFiles.take();
            if (!paths.empty()) load(paths.front());
        })
        .child(el("div").cls("ed-drop-main").text(dropOver_ ? "松手即载入" : "点击「选择音视频」或拖入文件"))
        .child(el("div").cls("muted").text("支持 mp4 / webm / ogg（MKV · HEVC 全格式待桌面端 libVLC）"));
}

NodePtr MediaPanel::stage(const state::SubtitleDoc& doc, const OverlayStyle& look) {
    auto out = el("div").cls("ed-stage").onClick([this](const Event&) { togglePlay(); });
    // The url stays empty until letPlayerRead() has run, which leaves the file to the decoder
    // first.
    out.child(el("div")
                  .cls("ed-player-host")
                  .ref(playerRef)
                  .widget("editor-player", {{"url", media_->playerReads ? media_->url : std::string()},
                                            {"volume", volume_},
                                            {"muted", muted_}})
                  .on("editor-player", [this](const Event& e) { onPlayer(e); }));
    const Overlay overlay = overlayAt(doc, document_.playHead(), document_.selected());
    if (!overlay.text.empty())
        out.child(el("div")
                      .cls("ed-overlay-place")
                      .style(look.placementCss())
                      .child(el("div")
                                 .cls("ed-overlay")
                                 .cls("dim", !overlay.active)
                                 .style(look.boxCss())
                                 .text(overlay.text)));
    return out;
}

NodePtr MediaPanel::playerBar() {
    // The head may lie past the end of the media, for instance after a click on a late line, so
    // its share is clamped below. A head at 30 s of 120 s gives 0.25, and an unknown length gives
    // 0 instead of a division by zero.
    const double timeline = timelineMs();
    const double head = document_.playHead();
    return el("div")
        .cls("ed-bar")
        .child(
            button(playing_ ? "⏸" : "▶").cls("ed-play").title("播放 / 暂停").onClick([this](const Event&) {
                togglePlay();
            }))
        .child(seekBar(timeline > 0 ? std::clamp(head / timeline, 0.0, 1.0) : 0))
        .child(el("span").cls("ed-time").text(subtitle::formatSrtTime(head) + " / " +
                                              subtitle::formatSrtTime(timeline)))
        .child(button(muted_ ? "🔇" : "🔊").title("静音").onClick([this](const Event&) { muted_ = !muted_; }))
        .child(volumeBar())
        .child(button("⛶").title("全屏").onClick(
            [this](const Event&) { cx_.runtime.call(playerRef, "fullscreen"); }));
}

NodePtr MediaPanel::seekBar(double filled) {
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.3f%%", filled * 100);
    return el("div")
        .cls("ed-seek")
        .attr("data-capture", "")
        .onPointerDown([this](const Event& e) {
            if (timelineMs() <= 0 || e.width <= 0) return;
            // Pointer moves count between press and release; without this flag, merely passing
            // over the bar would seek.
            seeking_ = true;
            // A press at x 150 on a bar 600 wide with 120000 ms of media seeks to 30000 ms.
            // Clamping covers a pointer dragged beyond either end.
            seekTo(std::clamp(e.x / e.width, 0.0, 1.0) * timelineMs());
        })
        .onPointerMove([this](const Event& e) {
            if (seeking_ && timelineMs() > 0 && e.width > 0)
                seekTo(std::clamp(e.x / e.width, 0.0, 1.0) * timelineMs());
        })
        .onPointerUp([this](const Event&) { seeking_ = false; })
        .child(el("div").cls("ed-seek-fill").style(std::string("width: ") + percent))
        .child(el("div").cls("ed-seek-thumb").style(std::string("left: ") + percent));
}

NodePtr MediaPanel::volumeBar() {
    char percent[16];
    // While muted the bar is drawn empty, though volume_ keeps its value.
    std::snprintf(percent, sizeof percent, "%.1f%%", (muted_ ? 0 : volume_) * 100);
    return el("div")
        .cls("ed-volume")
        .attr("data-capture", "")
        .title("音量（拖动调节）")
        .onPointerDown([this](const Event& e) {
            if (e.width <= 0) return;
            volumeHeld_ = true;
            setVolume(std::clamp(e.x / e.width, 0.0, 1.0));
        })
        .onPointerMove([this](const Event& e) {
            if (volumeHeld_ && e.width > 0) setVolume(std::clamp(e.x / e.width, 0.0, 1.0));
        })
        .onPointerUp([this](const Event&) { volumeHeld_ = false; })
        .child(el("div").cls("ed-volume-fill").style(std::string("width: ") + percent));
}

NodePtr MediaPanel::wave(const state::SubtitleDoc& doc) {
    // Uses the decoded length and not timelineMs(), because the widget's duration, the clamping of
    // pointer times and the grab distance are all based on it.
    if (!media_ || media_->durationMs <= 0) {
        std::string hint =
            !media_ ? "选择音视频后在此显示波形，对照打轴" : "该文件无音轨波形，可仅看视频播放";
        // A running decode replaces either hint. The cast cuts off the fraction, so 0.427 shows as
        // 42%.
        if (decoded_) {
            char text[64];
            std::snprintf(text, sizeof text, "正在解码音轨… %d%%", static_cast<int>(*decoded_ * 100));
            hint = text;
        }
        auto box = el("div").cls("ed-wave-empty").child(el("span").cls("muted").text(hint));
        // A broken or unsupported file is not the same as a silent video:
        // the decoder's reason tells the user which it is.
        if (media_ && !decoded_ && !media_->decodeError.empty() &&
            media_->decodeError != media::noAudioStream)
            box.child(el("span").cls("ed-wave-why muted").text("原因：" + media_->decodeError));
        return box;
    }
    auto lines = nlohmann::json::array();
    int selectedIndex = -1;
    for (const auto& line : doc.events) {
        // Taken before the push, so the size is the index this line is about to get. The index
        // counts within doc.events, and -1 stands for no selection.
        if (document_.selected() == line.id) selectedIndex = static_cast<int>(lines.size());
        lines.push_back({line.start, line.end});
    }
    nlohmann::json data = {
        {"duration", media_->durationMs}, {"lines", lines},      {"selected", selectedIndex},
        {"head", document_.playHead()},   {"playing", playing_}, {"zoom", zoom_}};
    // Null tells the widget that no new line is being drawn.
    data["pending"] = pending_ ? nlohmann::json{pending_->start, pending_->end} : nlohmann::json();
    const bool can = document_.editable();
    char zoomValue[16];
    std::snprintf(zoomValue, sizeof zoomValue, "%.1f", zoom_);
    char zoomFill[16];
    // Maps zoom 1 to 12 onto 0 to 100 percent: 6.5 gives 5.5 / 11, so 50.00%.
    std::snprintf(zoomFill, sizeof zoomFill, "%.2f%%", (zoom_ - 1) / 11 * 100);
    return el("div")
        .cls("ed-wave-area")
        .child(el("div")
                   .cls("ed-wave-box")
                   .child(el("div")
                              .cls("ed-wave-host")
                              .ref(waveRef)
                              .widget("editor-wave", data)
                              .on("editor-wave", [this](const Event& e) { onWave(e); })))
        .child(el("div")
                   .cls("row")
                   .cls("ed-zoom")
                   .child(el("span").text("缩放"))
                   .child(el("input")
                              .attr("type", "range")
                              .attr("min", "1")
                              .attr("max", "12")
                              .attr("step", "0.5")
                              .attr("aria-label", "缩放")
                              .title("横向缩放波形（1×–12×）")
                              .style(std::string("--fill: ") + zoomFill)
                              .flag("disabled", !can)
                              .value(zoomValue)
                              .onInput([this](const Event& e) {
                                  if (!document_.editable()) return;
                                  char* end = nullptr;
                                  const double z = std::strtod(e.value.c_str(), &end);
                                  // Text without a leading number leaves the zoom as it is, and
                                  // NaN is kept out because clamping would let it through. The
                                  // rest is held to 1–12 and rounded to halves: 7.3 becomes 7.5.
                                  if (end != e.value.c_str() && std::isfinite(z))
                                      zoom_ = std::round(std::clamp(z, 1.0, 12.0) * 2) / 2;
                              }))
                   .child(el("span").cls("ed-zoom-value").text(std::string(zoomValue) + "×"))
                   .child(el("span").cls("muted").text(
                       "拖字幕条两端改起止 · 空白处拖拽新建一行 · 点击定位播放头")));
}

void MediaPanel::onWave(const Event& e) {
    const auto& d = e.detail;
    const std::string kind = d.value("kind", "");
    if (kind == "ready") {
        // "ready" carries no time, so it is handled before the check for one below.
        if (media_ && !media_->peaks.empty()) cx_.runtime.call(waveRef, "peaks", {flatPeaks(media_->peaks)});
        return;
    }
    if (!media_ || media_->durationMs <= 0 || !d.contains("t") || !d["t"].is_number()) return;
    const double at = std::clamp(d["t"].get<double>(), 0.0, media_->durationMs);
    if (kind == "down") {
        const state::SubtitleDoc* doc = document_.doc();
        // In a document that can't be edited a press still places the play head, but starts no
        // drag.
        if (!doc || !document_.editable()) {
            seekTo(at);
            return;
        }
        const double width = d.value("width", 0.0);
        // Turns the pixel distance into time at the current scale: 10 px of a width of 1000 over
        // 60000 ms is 600 ms.
        const double grab = width > 0 ? grabPixels / width * media_->durationMs : 0;
        drag_ = pressDrag(*doc, document_.selected(), at, grab);
        if (drag_->mode == WaveDrag::Mode::Move) document_.select(drag_->id);
        // The range exists from the press on, so a release without any move still reaches the
        // choice in waveRelease().
        if (drag_->mode == WaveDrag::Mode::Create) pending_ = TimeRange{at, at};
    } else if (kind == "move") {
        waveMove(at);
    } else if (kind == "up") {
        waveRelease(at);
    }
}

void MediaPanel::waveMove(double at) {
    if (!drag_) return;
    if (drag_->mode == WaveDrag::Mode::Create) {
        // Drawing a new line changes the preview alone; the document is touched at the release.
        pending_ = drawnRange(*drag_, at);
        return;
    }
    if (drag_->mode == WaveDrag::Mode::Move && !document_.selected()) return;
    const state::SubtitleDoc* doc = document_.doc();
    if (!doc) return;
    // The line is looked up by id on each move, since the document can change during a drag. If
    // the line is gone, the move does nothing.
    for (const auto& line : doc->events) {
        if (line.id != drag_->id) continue;
        const TimeRange next = dragLine(*drag_, {line.start, line.end}, at);
        // Both ends are written in one update, as dragLine() returns them as a pair.
        document_.updateLine(drag_->id, [&](state::SubtitleEvent& l) {
            l.start = next.start;
            l.end = next.end;
        });
        return;
    }
}

// A moved line was already stored by waveMove(), so just the drawing of a new one is decided here.
// A range that makes no line is taken as a click and seeks to that point.
void MediaPanel::waveRelease(double at) {
    if (drag_ && drag_->mode == WaveDrag::Mode::Create && pending_) {
        if (makesLine(*pending_))
            document_.appendLine(pending_->start, pending_->end);
        else
            seekTo(at);
    }
    pending_.reset();
    drag_.reset();
}

NodePtr MediaPanel::quick() {
    // Controls how the buttons look at this render; changeSelected() checks the same conditions
    // again at the click.
    const bool canSet = document_.editable() && document_.selected();
    return el("div")
        .cls("ed-quick-grid")
        .child(button(playing_ ? "⏸ 暂停" : "▶ 播放", true)
                   .title("播放 / 暂停（空格）")
                   .flag("disabled", !media_)
                   .onClick([this](const Event&) { togglePlay(); }))
        .child(el("span")
                   .cls("ed-quick-time")
                   .title("当前播放头位置")
                   .text("▶ " + subtitle::formatSrtTime(document_.playHead())))
        .child(button("「,」设起点")
                   .title("把播放头对齐为选中行起点（快捷键 ,）")
                   .flag("disabled", !canSet)
                   .onClick([this](const Event&) {
                       // The play head is read at the click, not when the button was built.
                       changeSelected(
                           [&](state::SubtitleEvent& l) { startAtPlayHead(l, document_.playHead()); });
                   }))
        .child(button("「.」设终点")
                   .title("把播放头对齐为选中行终点（快捷键 .）")
                   .flag("disabled", !canSet)
                   .onClick([this](const Event&) {
                       changeSelected(
                           [&](state::SubtitleEvent& l) { endAtPlayHead(l, document_.playHead()); });
                   }))
        .child(el("div")
                   .cls("ed-keys")
                   .child(keyHint("↑/↓", " 选行"))
                   .child(keyHint("空格", " 播放 / 暂停"))
                   .child(keyHint("Ctrl+←/→", " 微调 ±50ms"))
                   .child(keyHint("拖拽波形两端", " 设起止")));
}

// The shared way for buttons and keys to change the selected line, so both do nothing without a
// selection or when the document can't be edited.
void MediaPanel::changeSelected(const std::function<void(state::SubtitleEvent&)>& change) {
    if (!document_.editable() || !document_.selected()) return;
    document_.updateLine(*document_.selected(), change);
}

// The list of keys taken from the page depends on the current state, so it has to be set again
// when editability or selection changes.
void MediaPanel::listenForKeys(ui::Element& root) {
    std::vector<std::string> prevent = {"ArrowDown", "ArrowUp", " "};
    if (document_.editable()) {
        prevent.insert(prevent.end(), {",", "."});
        if (document_.selected()) prevent.insert(prevent.end(), {"Ctrl+ArrowLeft", "Ctrl+ArrowRight"});
    }
    root.preventKeys(prevent).onPageKeyDown([this](const Event& e) { onKey(e); });
}

void MediaPanel::onKey(const Event& e) {
    // Keys typed into a field stay text, so a comma in a subtitle does not move its start. Ctrl is
    // not ruled out here because each branch below tests it.
    if (typedIntoField(e) || e.alt || e.meta) return;
    const state::SubtitleDoc* doc = document_.doc();
    if (!doc) return;
    if (!e.ctrl && (e.key == "ArrowDown" || e.key == "ArrowUp")) {
        // Steps through the lines sorted by start, the order the table shows. The reveal request
        // is picked up by the table's next render, which scrolls the row into view.
        if (auto next =
                stepSelection(document_.linesByStart(), document_.selected(), e.key == "ArrowDown" ? 1 : -1))
            document_.selectAndReveal(*next);
    } else if (!e.ctrl && e.key == " ") {
        togglePlay();
    } else if (!e.ctrl && e.key == ",") {
        changeSelected([&](state::SubtitleEvent& l) { startAtPlayHead(l, document_.playHead()); });
    } else if (!e.ctrl && e.key == ".") {
        changeSelected([&](state::SubtitleEvent& l) { endAtPlayHead(l, document_.playHead()); });
    } else if (e.ctrl && (e.key == "ArrowLeft" || e.key == "ArrowRight")) {
        // Passes a direction, 1 for later and -1 for earlier; nudge() applies the step.
        changeSelected([&](state::SubtitleEvent& l) { nudge(l, e.key == "ArrowRight" ? 1 : -1); });
    }
}

}  // namespace qelvo::views::editor
