/*
 * Runs libass and FFmpeg over subtitle text held in memory and counts the events or packets they
 * yield. libass takes the whole buffer in one call, while FFmpeg pulls it through two callbacks
 * that share one read position. Either path throws when the text cannot be opened, so a refused
 * input does not pass for a fast read.
 */
#include "peers.h"

#include <cstring>
#include <stdexcept>

extern "C" {
#include <ass/ass.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace qelvo::bench {
namespace {

ASS_Library* library() {
    // Built on the first call and kept for the whole process, so later reads do not pay for the
    // setup. The empty callback drops libass's messages.
    static ASS_Library* lib = [] {
        ASS_Library* l = ass_library_init();
        ass_set_message_cb(
            l, [](int, const char*, va_list, void*) {}, nullptr);
        return l;
    }();
    return lib;
}

struct Memory {
    const std::string* text;
    std::size_t pos = 0;
};

int readPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* m = static_cast<Memory*>(opaque);
    std::size_t left = m->text->size() - m->pos;
    if (left == 0) return AVERROR_EOF;
    std::size_t n = left < static_cast<std::size_t>(size) ? left : static_cast<std::size_t>(size);
    std::memcpy(buf, m->text->data() + m->pos, n);
    m->pos += n;
    return static_cast<int>(n);
}

std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    auto size = static_cast<std::int64_t>(m->text->size());
    // A question about the length, not a move: the position stays.
    if (whence & AVSEEK_SIZE) return size;
    std::int64_t base = (whence & 3) == SEEK_CUR   ? static_cast<std::int64_t>(m->pos)
                        : (whence & 3) == SEEK_END ? size
                                                   : 0;
    std::int64_t to = base + offset;
    // Keeps pos within the text; beyond it, the subtraction in readPacket would wrap around.
    if (to < 0 || to > size) return -1;
    m->pos = static_cast<std::size_t>(to);
    return to;
}

}  // namespace

std::size_t libassRead(const std::string& script) {
    // libass copies the buffer before parsing, so the input stays as it is.
    ASS_Track* track = ass_read_memory(library(), const_cast<char*>(script.data()), script.size(), nullptr);
    if (!track) throw std::runtime_error("libass could not read the script");
    std::size_t n = static_cast<std::size_t>(track->n_events);
    ass_free_track(track);
    return n;
}

std::size_t ffmpegDemux(const std::string& text, const char* format) {
    av_log_set_level(AV_LOG_QUIET);
    Memory memory{&text};
    constexpr int bufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    AVIOContext* io = avio_alloc_context(buffer, bufferSize, 0, &memory, readPacket, nullptr, seekPacket);
    AVFormatContext* ctx = avformat_alloc_context();
    ctx->pb = io;
    // With this flag avformat_close_input leaves io alone, so it is freed by hand below.
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&ctx, nullptr, av_find_input_format(format), nullptr) < 0)
        throw std::runtime_error(std::string("FFmpeg could not open the ") + format + " text");
    std::size_t packets = 0;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        ++packets;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    // FFmpeg may have swapped the buffer for another, so the one io holds now is freed, not the
    // pointer from av_malloc.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return packets;
}

}  // namespace qelvo::bench
