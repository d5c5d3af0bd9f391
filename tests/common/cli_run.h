#pragma once
// Runs the real qelvo-cli through the shell with its standard output and
// error caught in files of a test folder.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qelvo::testing {

struct CliResult {
    int status;
    std::string out, err;
};

inline std::string readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One shell word holding `arg` as it is.
inline std::string shellWord(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `commandLine` is given to the shell as it is; `dir` receives the files
// "out" and "err".
inline CliResult runCli(const std::string& commandLine, const std::filesystem::path& dir,
                        const std::string& stdinFile = "/dev/null") {
    std::string cmd = commandLine + " <" + shellWord(stdinFile) + " >" + shellWord((dir / "out").string()) +
                      " 2>" + shellWord((dir / "err").string());
    int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWhole(dir / "out"), readWhole(dir / "err")};
}

}  // namespace qelvo::testing
