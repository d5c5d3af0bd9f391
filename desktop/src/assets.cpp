/*
 * Looks up a path in the embedded table, decompresses the matching entry in full and pairs the
 * bytes with a content type chosen from the path's ending. Nothing is cached, so each call
 * decompresses again. An unknown path and an entry that does not decompress both give an empty
 * result.
 */
#include "assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace qelvo::desktop {

namespace {

std::string_view contentTypeFor(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".webp", "image/webp"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // The match is case-sensitive, and the returned view points to a string literal, so it
    // outlives the path.
    for (const auto& [ext, type] : types)
        if (path.ends_with(ext)) return type;
    return "application/octet-stream";
}

std::optional<std::string> decompress(const unsigned char* data, std::size_t size) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::string out;
    std::array<unsigned char, 64 * 1024> buffer;
    std::size_t availableIn = size;
    const unsigned char* nextIn = data;
    BrotliDecoderResult result;
    do {
        std::size_t availableOut = buffer.size();
        unsigned char* nextOut = buffer.data();
        result =
            BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        // Only the part of the buffer filled in this round is kept; the decoder moves nextIn and
        // availableIn forward itself.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - availableOut);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    // Truncated data ends the loop asking for more input, which counts as failure here, so partial
    // output is never returned.
    if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

}  // namespace

std::optional<Asset> readAsset(std::string_view path) {
    if (path.empty() || path == "/") path = "/index.html";
    // The table ends at a null path, and the first matching entry decides the result.
    for (const EmbeddedAsset* a = embeddedAssets; a->path; ++a) {
        if (path != a->path) continue;
        auto bytes = decompress(a->begin, static_cast<std::size_t>(a->end - a->begin));
        if (!bytes) return std::nullopt;
        return Asset{std::move(*bytes), contentTypeFor(path)};
    }
    return std::nullopt;
}

}  // namespace qelvo::desktop
