#include "audio_waveform.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

#include "ffmpeg_library.h"

namespace qelvo::media {

namespace {

// Progress is reported in steps of at least this fraction.
constexpr double progressStep = 0.01;

struct FormatCloser {
    void operator()(AVFormatContext* f) const { ffmpeg().avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { ffmpeg().avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { ffmpeg().av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { ffmpeg().av_frame_free(&f); }
};

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

template <class T, class Convert>
void copyFirstChannel(const AVFrame& frame, int stride, std::vector<float>& out, Convert convert) {
    const T* in = reinterpret_cast<const T*>(frame.extended_data[0]);
    out.resize(frame.nb_samples);
    for (int i = 0; i < frame.nb_samples; ++i) out[i] = convert(in[static_cast<std::size_t>(i) * stride]);
}

// The first channel of a decoded frame as floats, converted with FFmpeg's own
// formulas (those of its sample format conversion), so that the values are
// the ones its command line gives for f32 output.
void firstChannel(const AVFrame& frame, std::vector<float>& out) {
    auto format = static_cast<AVSampleFormat>(frame.format);
    int stride = ffmpeg().av_sample_fmt_is_planar(format) ? 1 : frame.ch_layout.nb_channels;
    switch (ffmpeg().av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_FLT:
            return copyFirstChannel<float>(frame, stride, out, [](float x) { return x; });
        case AV_SAMPLE_FMT_DBL:
            return copyFirstChannel<double>(frame, stride, out,
                                            [](double x) { return static_cast<float>(x); });
        case AV_SAMPLE_FMT_U8:
            return copyFirstChannel<std::uint8_t>(
                frame, stride, out, [](std::uint8_t x) { return (x - 0x80) * (1.0f / (1 << 7)); });
        case AV_SAMPLE_FMT_S16:
            return copyFirstChannel<std::int16_t>(frame, stride, out,
                                                  [](std::int16_t x) { return x * (1.0f / (1 << 15)); });
        case AV_SAMPLE_FMT_S32:
            return copyFirstChannel<std::int32_t>(frame, stride, out,
                                                  [](std::int32_t x) { return x * (1.0f / (1U << 31)); });
        case AV_SAMPLE_FMT_S64:
            return copyFirstChannel<std::int64_t>(
                frame, stride, out, [](std::int64_t x) { return x * (1.0f / UINT64_C(0x8000000000000000)); });
        default:
            const char* name = ffmpeg().av_get_sample_fmt_name(format);
            throw MediaError(std::string("unsupported sample format ") + (name ? name : "?"));
    }
}

// The stream's length in seconds as the container states it: the stream's
// own duration, else its DURATION tag (Matroska), else the file's.
std::optional<double> statedSeconds(const AVFormatContext& format, const AVStream& stream) {
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return stream.duration * av_q2d(stream.time_base);
    if (auto* tag = ffmpeg().av_dict_get(stream.metadata, "DURATION", nullptr, 0)) {
        unsigned h = 0, m = 0;
        double s = 0;
        if (std::sscanf(tag->value, "%u:%u:%lf", &h, &m, &s) == 3) return h * 3600.0 + m * 60.0 + s;
    }
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        return static_cast<double>(format.duration) / AV_TIME_BASE;
    return std::nullopt;
}

struct OpenAudio {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    int streamIndex = -1;
};

int interrupted(void* stop) { return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0; }

OpenAudio openAudio(const std::string& path, std::stop_token& stop) {
    OpenAudio a;
    AVFormatContext* raw = ffmpeg().avformat_alloc_context();
    if (!raw) throw std::bad_alloc();
    // Blocking reads and probing give up as soon as decoding is cancelled.
    raw->interrupt_callback = {interrupted, &stop};
    // A local file and nothing else: the path is never read as a URL or a
    // protocol ("http:", "concat:"), and nothing the file names is fetched.
    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    int opened = ffmpeg().avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    ffmpeg().av_dict_free(&options);
    if (int e = opened; e < 0) {
        if (stop.stop_requested()) throw DecodeCancelled();
        throw MediaError("cannot read the file (" + errorText(e) + ")");
    }
    a.format.reset(raw);
    if (int e = ffmpeg().avformat_find_stream_info(raw, nullptr); e < 0 && stop.stop_requested())
        throw DecodeCancelled();
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (a.streamIndex < 0 && raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            a.streamIndex = static_cast<int>(i);
        else
            raw->streams[i]->discard = AVDISCARD_ALL;  // the demuxer skips their packets
    }
    if (a.streamIndex < 0) throw MediaError(noAudioStream);
    const AVCodecParameters* par = raw->streams[a.streamIndex]->codecpar;
    const AVCodec* decoder = ffmpeg().avcodec_find_decoder(par->codec_id);
    if (!decoder)
        throw MediaError(std::string("no decoder for the audio codec ") +
                         ffmpeg().avcodec_get_name(par->codec_id));
    a.codec.reset(ffmpeg().avcodec_alloc_context3(decoder));
    if (!a.codec) throw std::bad_alloc();
    if (ffmpeg().avcodec_parameters_to_context(a.codec.get(), par) < 0)
        throw MediaError("unusable audio stream parameters");
    a.codec->pkt_timebase = raw->streams[a.streamIndex]->time_base;
    // As the ffmpeg command line does: a thread per core for decoders that
    // decode frames in parallel (FLAC); the others ignore it.
    a.codec->thread_count = 0;
    if (int e = ffmpeg().avcodec_open2(a.codec.get(), decoder, nullptr); e < 0)
        throw MediaError("cannot open the audio decoder (" + errorText(e) + ")");
    return a;
}

struct PassResult {
    std::uint64_t samples = 0;
    int rate = 0;
    std::optional<std::vector<waveform::Peak>> peaks;
};

// One pass over the file, reducing for each of `widths`; with no widths it
// chooses them from the container's duration.
PassResult decodePass(const std::string& path, std::optional<std::vector<std::uint64_t>> widths, int pass,
                      std::stop_token stop, const std::function<void(DecodeProgress)>& progress) {
    OpenAudio a = openAudio(path, stop);
    const AVStream& stream = *a.format->streams[a.streamIndex];
    PassResult r;
    if (!widths) {
        widths.emplace();
        auto stated = statedSeconds(*a.format, stream);
        if (stated && a.codec->sample_rate > 0)
            *widths = waveform::candidateWidths(*stated, a.codec->sample_rate);
    }
    waveform::PeakReduction reduction(*widths);

    std::unique_ptr<AVPacket, PacketFreer> packet(ffmpeg().av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(ffmpeg().av_frame_alloc());
    if (!packet || !frame) throw std::bad_alloc();
    std::vector<float> samples;
    std::int64_t size = ffmpeg().avio_size(a.format->pb);
    double reported = -1;
    auto report = [&](double fraction) {
        if (!progress || (fraction - reported < progressStep && fraction < 1)) return;
        reported = fraction;
        progress({pass, fraction});
    };
    auto drain = [&] {
        while (ffmpeg().avcodec_receive_frame(a.codec.get(), frame.get()) == 0) {
            if (r.rate == 0) r.rate = frame->sample_rate;
            firstChannel(*frame, samples);
            reduction.add(samples);
            ffmpeg().av_frame_unref(frame.get());
        }
    };
    report(0);
    for (;;) {
        if (stop.stop_requested()) throw DecodeCancelled();
        int e = ffmpeg().av_read_frame(a.format.get(), packet.get());
        if (e == AVERROR(EAGAIN)) continue;
        if (e < 0) break;  // the end, or damage past which nothing more can be read
        if (packet->stream_index == a.streamIndex) {
            // A damaged packet is skipped, as FFmpeg's own tools do.
            ffmpeg().avcodec_send_packet(a.codec.get(), packet.get());
            drain();
        }
        ffmpeg().av_packet_unref(packet.get());
        // avio_tell is inline over avio_seek, which is only reachable through the table.
        if (size > 0)
            report(static_cast<double>(ffmpeg().avio_seek(a.format->pb, 0, SEEK_CUR)) /
                   static_cast<double>(size));
    }
    if (stop.stop_requested()) throw DecodeCancelled();
    ffmpeg().avcodec_send_packet(a.codec.get(), nullptr);
    drain();
    report(1);
    r.samples = reduction.count();
    if (r.rate <= 0) r.rate = a.codec->sample_rate;
    r.peaks = reduction.result();
    return r;
}

}  // namespace

AudioWaveform decodeAudioWaveform(const std::string& path, std::stop_token stop,
                                  const std::function<void(DecodeProgress)>& progress) {
    // FFmpeg's own notices (a duration estimated, a damaged packet) would
    // land on standard error; what matters reaches the caller as MediaError.
    static std::once_flag quiet;
    std::call_once(quiet, [] { ffmpeg().av_log_set_level(AV_LOG_QUIET); });
    PassResult r = decodePass(path, std::nullopt, 1, stop, progress);
    if (r.samples == 0 || r.rate <= 0) throw MediaError("no decodable audio");
    if (!r.peaks) {
        // The container's duration was wrong or missing: now the count is known.
        r = decodePass(path, std::vector{waveform::samplesPerPair(r.samples)}, 2, stop, progress);
        if (!r.peaks) throw MediaError("the audio decoded differently the second time");
    }
    return {static_cast<double>(r.samples) / r.rate * 1000, std::move(*r.peaks)};
}

}  // namespace qelvo::media
