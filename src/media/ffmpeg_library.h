#pragma once
// FFmpeg's functions the waveform decoder calls, loaded from its shared
// libraries when first needed instead of linked: linked, they and the
// libraries they pull in (codecs, OpenCL, VA: over a hundred) are mapped and
// initialised at every start of every program, while only opening a media
// file needs them. The headers still give the types and the inline helpers.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace qelvo::media {

// Each function with the library that defines it.
#define QELVO_FFMPEG_FUNCTIONS(X)             \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_get)                    \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_get_packed_sample_fmt)       \
    X(avutil, av_get_sample_fmt_name)         \
    X(avutil, av_log_set_level)               \
    X(avutil, av_sample_fmt_is_planar)        \
    X(avutil, av_strerror)                    \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_get_name)              \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_read_frame)                \
    X(avformat, avformat_alloc_context)       \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(avformat, avio_seek)                    \
    X(avformat, avio_size)

struct FfmpegLibrary {
#define QELVO_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    QELVO_FFMPEG_FUNCTIONS(QELVO_FFMPEG_MEMBER)
#undef QELVO_FFMPEG_MEMBER
};

// The functions, loaded on the first call (once, whichever thread calls) from
// the major versions the program was built against. Throws MediaError when a
// library or one of its functions cannot be loaded; a later call tries again.
const FfmpegLibrary& ffmpeg();

}  // namespace qelvo::media
