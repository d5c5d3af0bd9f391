#include "media_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qelvo::media::testing {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    char buffer[1 << 16];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    int status = pclose(pipe);
    if (status != 0) throw std::runtime_error("failed (" + std::to_string(status) + "): " + command);
    return out;
}

std::string mediaDir() {
    fs::path dir = fs::path(QELVO_MEDIA_DIR);
    fs::create_directories(dir);
    // The noise has a fixed seed: lossy stereo coding leaks some of it into
    // the sine's channel, and how much depends on the noise drawn.
    const std::string inputs =
        "-f lavfi -i testsrc=size=64x48:rate=10:duration=3 -f lavfi -i "
        "sine=frequency=440:sample_rate=48000:duration=3 "
        "-f lavfi -i anoisesrc=sample_rate=48000:amplitude=0.9:duration=3:seed=7";
    for (const auto& f : mediaFiles) {
        fs::path target = dir / f.name;
        if (fs::exists(target)) continue;
        // Made under a temporary name and renamed, so test programs running
        // side by side never see half a file.
        fs::path part = dir / (std::string(".part-") + std::to_string(getpid()) + "-" + f.name);
        run("ffmpeg -v error -y " + inputs + " " + f.args + " " + qelvo::testing::shellWord(part.string()));
        fs::rename(part, target);
    }
    return dir.string();
}

std::string mediaPath(const std::string& name) { return mediaDir() + "/" + name; }

std::vector<float> ffmpegFirstChannel(const MediaFile& f) {
    auto bytes =
        run("ffmpeg -v error -i " + qelvo::testing::shellWord(mediaPath(f.name)) + " -map 0:a:0 -f f32le -");
    std::vector<float> all(bytes.size() / sizeof(float));
    std::memcpy(all.data(), bytes.data(), all.size() * sizeof(float));
    std::vector<float> first;
    for (std::size_t i = 0; i < all.size(); i += f.channels) first.push_back(all[i]);
    return first;
}

int sampleRate(const MediaFile& f) {
    return std::stoi(
        run("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 " +
            qelvo::testing::shellWord(mediaPath(f.name))));
}

}  // namespace qelvo::media::testing
