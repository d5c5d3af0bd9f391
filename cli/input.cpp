/*
 * Turns a path or standard input into a subtitle document, and writes a command's result to
 * standard output. readDocument settles the encoding name first, then passes the bytes from
 * readBytes through the decoder and the text on to the subtitle reader. A failed open or read is
 * an InputError, an unknown encoding name a UsageError, and a failed write a plain runtime_error.
 */
#include "input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command.h"
#include "lib/subtitle/decode.h"
#include "lib/subtitle/read_text.h"

namespace qelvo::cli {
namespace {

// Appends until read returns 0, so short reads from a pipe are fine; a read interrupted by a
// signal is tried again.
void readAll(int fd, std::string& out, const std::string& shownName) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw InputError("cannot read " + shownName + ": " + std::strerror(errno));
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

std::string baseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string readBytes(const std::string& path) {
    std::string bytes;
    if (path == "-") {
        readAll(STDIN_FILENO, bytes, "standard input");
        return bytes;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw InputError("cannot open " + path + ": " + std::strerror(errno));
    try {
        readAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        // The descriptor has no owner object, so it is closed on this path too before the
        // exception goes on.
        throw;
    }
    ::close(fd);
    return bytes;
}

state::SubtitleDoc readDocument(const ParsedArgs& args, const std::string& path) {
    std::string_view encoding;
    if (auto given = args.values.find("--encoding"); given != args.values.end()) {
        auto known = subtitle::encodingNamed(given->second);
        if (!known) {
            std::string names;
            for (auto name : subtitle::subtitleEncodings)
                names.append(names.empty() ? "" : ", ").append(name);
            throw UsageError("--encoding must be one of " + names + ", got: " + given->second);
        }
        encoding = *known;
    }
    std::string text = subtitle::decodeSubtitleFile(readBytes(path), encoding).text;
    // Standard input has no file name, so the decoded text decides the extension.
    std::string name =
        path == "-" ? (subtitle::looksLikeAss(text) ? "stdin.ass" : "stdin.srt") : baseName(path);
    return subtitle::readSubtitleText(text, name);
}

void writeOut(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    // stdout is buffered, so a full disk may show only at the flush; unchecked, the command would
    // report success with output lost.
    if (std::fflush(stdout) != 0)
        throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
}

}  // namespace qelvo::cli
