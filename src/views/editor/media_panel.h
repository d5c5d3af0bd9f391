#pragma once
// The editor's media half: the chosen audio or video file in the page's
// player, its decoded waveform with the lines drawn over it, and timing by
// pointer on the waveform. The file lives only while the view is shown:
// leaving the view releases its playback handle and stops decoding.
#include "editor_document.h"
#include "lib/waveform/peaks.h"
#include "media/waveform_loader.h"
#include "platform/lifetime_guard.h"
#include "preview_style.h"
#include "ui/element.h"
#include "ui/view.h"
#include "waveform_drag.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelvo::views::editor {

struct LoadedMedia {
    std::string url;  // empty when the platform cannot play files
    double durationMs = 0;
    std::vector<waveform::Peak> peaks;
    std::string name;
    std::string decodeError;  // why there is no waveform, when decoding failed
    // The player has been given `url`. It is held back while the waveform
    // decodes: the engine reading the same file meanwhile takes the cores
    // the decoder needs.
    bool playerReads = false;
};

class MediaPanel {
public:
    MediaPanel(ui::ViewContext& cx, EditorDocument& document);
    ~MediaPanel();
    MediaPanel(const MediaPanel&) = delete;
    MediaPanel& operator=(const MediaPanel&) = delete;

    // The media buttons at the head of the panel's tools row.
    ui::NodePtr tools();
    // The drop zone, or the player with its bar and the overlay.
    // The player with the overlay drawn in the preview style's `look`.
    ui::NodePtr video(const state::SubtitleDoc& doc, const OverlayStyle& look);
    // The waveform with its zoom row, or its placeholder.
    ui::NodePtr wave(const state::SubtitleDoc& doc);
    // Play, the play head, and setting the selected line's ends at it.
    ui::NodePtr quick();
    // The timing keys, heard on the whole window while the view is shown.
    void listenForKeys(ui::Element& root);

private:
    // Parts of the player: the drop zone shown before a file is chosen, the
    // picture with the overlay, and the bar of controls under it.
    ui::NodePtr dropZone();
    ui::NodePtr stage(const state::SubtitleDoc& doc, const OverlayStyle& look);
    ui::NodePtr playerBar();
    ui::NodePtr seekBar(double filled);  // `filled`: the part played, 0 to 1
    ui::NodePtr volumeBar();
    void choose();
    void load(const std::string& path);
    void remove();
    void releaseHandle();  // gives the player's file handle back, if any
    void letPlayerRead();
    void togglePlay();
    void onKey(const ui::Event& e);
    void changeSelected(const std::function<void(state::SubtitleEvent&)>& change);
    void seekTo(double ms);
    void setVolume(double v);
    void onPlayer(const ui::Event& e);
    void onWave(const ui::Event& e);
    void waveMove(double at);
    void waveRelease(double at);
    double timelineMs() const;

    ui::ViewContext& cx_;
    EditorDocument& document_;
    media::WaveformLoader loader_;
    std::optional<LoadedMedia> media_;
    std::optional<double> decoded_;  // how far decoding has come, while it runs
    std::chrono::steady_clock::time_point progressShown_;
    bool playing_ = false, muted_ = false, seeking_ = false, volumeHeld_ = false, dropOver_ = false;
    double volume_ = 1, playerDurationMs_ = 0, zoom_ = 1;
    std::optional<WaveDrag> drag_;
    std::optional<TimeRange> pending_;
    platform::LifetimeGuard guard_;  // last: ends first
};

}  // namespace qelvo::views::editor
