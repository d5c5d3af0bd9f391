// Runs the real qelvo-cli with what each command family refuses: a usage
// error exits 2 with the usage, an input that fails exits 1 naming it, and
// neither prints anything on standard output nor stores anything.
#include "../common/cli_run.h"
#include "../media/media_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qelvo::testing::shellWord;

// Each row starts the binary once through the shell. The rows share one data folder, so the single
// check after the loop covers them together.
TEST(CliExit, EveryFamilyFollowsTheSameRules) {
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("qelvo-cli-exit-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Returns the path already quoted, ready to be joined into `args`. The unnamed stream closes
    // at the end of its statement, so the content is written out before the command reads it.
    auto file = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return shellWord((dir / name).string());
    };
    const std::string videoOnly = qelvo::media::testing::mediaPath("video-only.mp4");
    const std::string tmp = fs::temp_directory_path().string();
    const std::string preset = file("p.json", "{}");
    struct Case {
        std::string args;
        int status;
        std::string errHas;
    };
    // `args` reaches the shell unquoted and splits at spaces, so paths built at run time go
    // through shellWord. `errHas` holds the plain path, as the message prints it without quotes.
    const Case cases[] = {
        // Subtitles.
        {"", 2, "usage:"},
        {"frobnicate x", 2, "usage:"},
        {"parse", 2, "usage:"},
        {"parse a b", 2, "usage:"},
        {"parse --verbose x", 2, "usage:"},
        {"convert --to vtt x", 2, "usage:"},
        {"convert x", 2, "usage:"},
        {"shift soon x", 2, "usage:"},
        {"scale 2 --anchor", 2, "usage:"},
        {"parse /nonexistent/file.srt", 1, "/nonexistent/file.srt"},
        {"check " + shellWord(tmp), 1, tmp},
        // Tools and commands.
        {"tools set dvdfab /x", 2, "unknown tool: dvdfab"},
        {"tools remove", 2, "unknown tools command"},
        {"preset show", 2, "unknown preset command"},
        {"command handbrake x", 2, "unknown command kind"},
        {"command ffmpeg " + preset + " --output o.mp4", 2, "needs --input"},
        {"command ffmpeg " + preset + " --input i.mkv", 2, "needs --output"},
        {"command source " + preset + " --target macos", 2, "unknown target: macos"},
        {"command mkvmerge " + shellWord((dir / "missing.json").string()), 1, "missing.json"},
        {"preset check " + file("list.json", "[1, 2]"), 1, "list.json: not a JSON object"},
        {"command source " + file("broken.json", "{\"tool\": "), 1, "broken.json: not a JSON object"},
        {"command ffmpeg - --input i --output o", 1, "standard input: not a JSON object"},
        // Waveforms.
        {"waveform " + shellWord(videoOnly), 1, videoOnly + ": no audio stream"},
        {"waveform missing.mkv", 1, "missing.mkv: cannot read the file"},
        {"waveform", 2, "usage"},
        {"waveform a.mkv b.mkv", 2, "usage"},
        {"waveform --fast a.mkv", 2, "usage"},
        {"waveform -", 2, "standard input"},
    };
    // The `cd` makes relative names such as missing.mkv resolve inside the test folder, and
    // XDG_DATA_HOME points storage at a subfolder that does not exist yet.
    const std::string prefix = "cd " + shellWord(dir.string()) +
                               " && XDG_DATA_HOME=" + shellWord((dir / "data").string()) + " " + QELVO_CLI +
                               " ";
    for (const auto& c : cases) {
        // Standard input defaults to /dev/null, so the row `command ffmpeg -` reads empty input
        // and is refused as no JSON object.
        auto r = qelvo::testing::runCli(prefix + c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.args << ": " << r.err;
        // Checked in both directions: status 2 must print the usage, and status 1 must not bury
        // its message under it.
        const bool usage = r.err.find("usage: qelvo-cli") != std::string::npos;
        EXPECT_EQ(usage, c.status == 2) << c.args << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "data"));  // nothing refused was stored
    // Shows that the prefix itself works, so the refusals above come from the arguments.
    EXPECT_EQ(qelvo::testing::runCli(prefix + "--help", dir).status, 0);
    fs::remove_all(dir);
}

}  // namespace
