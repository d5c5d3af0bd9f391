#include "ffmpeg_library.h"

#include <dlfcn.h>

#include <string>

#include "audio_waveform.h"

namespace qelvo::media {

namespace {

#define QELVO_SONAME(library, major) "lib" #library ".so." AV_STRINGIFY(major)
// The sonames of the versions compiled against, never a path from elsewhere:
// another major version has another layout of the structures used here.
constexpr const char* avutilName = QELVO_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR);
constexpr const char* avcodecName = QELVO_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR);
constexpr const char* avformatName = QELVO_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR);
#undef QELVO_SONAME

[[noreturn]] void failed() {
    const char* why = dlerror();
    throw MediaError(std::string("cannot load FFmpeg (") + (why ? why : "unknown error") + ")");
}

// Never closed: the functions stay in use until the program ends.
void* openLibrary(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) failed();
    return handle;
}

template <class F>
void bindFunction(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    if (!slot) failed();
}

FfmpegLibrary load() {
    void* avutil = openLibrary(avutilName);
    void* avcodec = openLibrary(avcodecName);
    void* avformat = openLibrary(avformatName);
    FfmpegLibrary f;
#define QELVO_FFMPEG_BIND(library, name) bindFunction(library, #name, f.name);
    QELVO_FFMPEG_FUNCTIONS(QELVO_FFMPEG_BIND)
#undef QELVO_FFMPEG_BIND
    return f;
}

}  // namespace

const FfmpegLibrary& ffmpeg() {
    static const FfmpegLibrary library = load();
    return library;
}

}  // namespace qelvo::media
