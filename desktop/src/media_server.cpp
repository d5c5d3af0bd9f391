/*
 * Serves registered files to a player over loopback HTTP. The first create() opens the listener
 * and starts the accepting thread, which gives each connection a detached thread running serve().
 * That loop cuts request heads out of the byte stream and passes them to answer(), which looks up
 * the token and sends the file or an error. `mutex_` guards the token map, the set of open
 * connections and the stop flag. The destructor wakes the blocked threads and waits until the
 * connection set is empty.
 */
#include "media_server.h"

#include "byte_range.h"
#include "lib/text/ascii_case.h"
#include "lib/text/hex.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace qelvo::desktop {

// Owns the descriptor and closes it with the last shared_ptr. The map holds one and each answer in
// progress another. Copying is off because two copies would close the same descriptor twice.
struct MediaServer::OpenFile {
    int fd;
    std::string contentType;
    OpenFile(int fd, std::string type) : fd(fd), contentType(std::move(type)) {}
    ~OpenFile() { ::close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

namespace {

constexpr std::string_view pathPrefix = "/media/";
constexpr std::size_t tokenBytes = 32;
// Checked before each read of up to 4096 bytes, so a buffer may grow to 16384 + 4096 = 20480 bytes
// before the connection is dropped.
constexpr std::size_t maxHeadBytes = 16 * 1024;
// An idle kept-alive connection is closed after this long.
constexpr int idleSeconds = 60;

// getrandom() may deliver fewer bytes than asked or be interrupted, so the loop runs until the
// array is full. On failure it throws, which create() turns into an empty result.
std::string randomToken() {
    unsigned char bytes[tokenBytes];
    for (std::size_t got = 0; got < tokenBytes;) {
        ssize_t n = getrandom(bytes + got, tokenBytes - got, 0);
        if (n < 0 && errno != EINTR) throw std::runtime_error("no random bytes for a media token");
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return text::hexText(bytes);
}

// The type the player is told, from the file's extension; it still looks at
// the bytes itself.
std::string contentTypeFor(const std::string& path) {
    // Searching for either character keeps a dot in a folder name from counting: "/a.b/clip" stops
    // at the slash and has no extension, while "/a/clip.MP4" gives "mp4".
    auto dot = path.find_last_of("./");
    std::string ext =
        dot == std::string::npos || path[dot] == '/' ? "" : text::asciiLower(path.substr(dot + 1));
    static const std::map<std::string, std::string, std::less<>> types = {
        {"mp4", "video/mp4"},       {"m4v", "video/mp4"},        {"m4a", "audio/mp4"},
        {"mov", "video/quicktime"}, {"mkv", "video/x-matroska"}, {"mka", "audio/x-matroska"},
        {"webm", "video/webm"},     {"ogv", "video/ogg"},        {"ogg", "audio/ogg"},
        {"oga", "audio/ogg"},       {"opus", "audio/ogg"},       {"flac", "audio/flac"},
        {"mp3", "audio/mpeg"},      {"aac", "audio/aac"},        {"wav", "audio/wav"},
        {"ts", "video/mp2t"},       {"m2ts", "video/mp2t"},
    };
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// send() may take only part of the data, so the rest is offered again. MSG_NOSIGNAL turns a
// vanished peer into an error return; otherwise SIGPIPE could end the whole program.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The position is kept in `offset`, not in the descriptor, so several connections can send
// different parts of the same open file at once. A single call sends at most 1 GiB.
bool sendFileRange(int socket, int file, std::uint64_t first, std::uint64_t length) {
    auto offset = static_cast<off_t>(first);
    while (length > 0) {
        ssize_t n = ::sendfile(socket, file, &offset, std::min<std::uint64_t>(length, 1 << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file shrank
        length -= static_cast<std::uint64_t>(n);
    }
    return true;
}

// The request head's header `name` (lower case), or empty.
std::string_view header(std::string_view head, std::string_view name) {
    // Starting at the first line break skips the request line. The last header has no break after
    // it, because serve() cuts the head before the blank line; `end` is then npos and the loop
    // stops.
    for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
        auto end = head.find("\r\n", at + 2);
        auto line =
            head.substr(at + 2, end == std::string_view::npos ? std::string_view::npos : end - at - 2);
        auto colon = line.find(':');
        if (colon != std::string_view::npos && text::asciiLower(line.substr(0, colon)) == name) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            // The result points into `head` and is valid only as long as that text. The first
            // header of the name wins.
            return value;
        }
        at = end;
    }
    return {};
}

}  // namespace

MediaServer::~MediaServer() {
    // Without a listener start() never succeeded, so there is no thread to join and no connection
    // to wait for.
    if (listener_ < 0) return;
    std::unique_lock lock(mutex_);
    // Set before the shutdown calls, so an accepting thread woken by them finds the flag and
    // returns.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // This wakes threads blocked in recv() or send(). Closing the descriptors is left to serve().
    for (int c : connections_) ::shutdown(c, SHUT_RDWR);
    // The accepting thread needs the mutex to read `stopping_`; joining it with the lock held
    // would deadlock.
    lock.unlock();
    acceptor_.join();
    lock.lock();
    // Connection threads are detached and cannot be joined, so the empty set is what shows that
    // they are finished with this object.
    connectionEnded_.wait(lock, [&] { return connections_.empty(); });
    ::close(listener_);
}

// Throws when no listener can be set up. `listener_` is assigned only after success, so the next
// create() tries again.
void MediaServer::start() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("the media server has no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // any free port
    socklen_t length = sizeof address;
    // getsockname() reads back the port the system chose, which the URLs and the Host check need.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("the media server cannot listen on 127.0.0.1");
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    // Comes last because the new thread reads `listener_` straight away.
    acceptor_ = std::thread([this] { acceptConnections(); });
}

void MediaServer::acceptConnections() {
    for (;;) {
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (stopping_) {
            // A connection that arrived during the shutdown is not in the set yet, so nothing else
            // would close it.
            if (c >= 0) ::close(c);
            return;
        }
        if (c < 0) {
            // A connection gone before it was taken, or no descriptors left for a moment.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(errno == EMFILE || errno == ENFILE ? 50 : 0));
            continue;
        }
        timeval idle{idleSeconds, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        // Entered before its thread starts and under the lock, so the destructor cannot miss it.
        connections_.insert(c);
        std::thread([this, c] { serve(c); }).detach();
    }
}

// One thread's loop over a kept-alive connection. Bytes read beyond one head stay in `buffer` and
// begin the next request.
void MediaServer::serve(int connection) {
    std::string buffer;
    char chunk[4096];
    for (bool open = true; open;) {
        auto end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            // An oversized head is treated like a closed peer: 0 bytes, and the connection ends
            // without an answer.
            ssize_t n = buffer.size() > maxHeadBytes ? 0 : ::recv(connection, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        open = answer(connection, head);
    }
    // Closing and erasing under one lock keeps the destructor from shutting down a descriptor
    // number that has already been reused.
    std::lock_guard lock(mutex_);
    ::close(connection);
    connections_.erase(connection);
    // The destructor may go on as soon as this lock is released.
    connectionEnded_.notify_all();
}

bool MediaServer::answer(int connection, const std::string& head) {
    std::string_view line = std::string_view(head).substr(0, head.find("\r\n"));
    auto firstSpace = line.find(' '), lastSpace = line.rfind(' ');
    // Without two separate spaces there is no method, target and version: "GET /x" has its first
    // and last space at the same place. The connection closes unanswered.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return false;
    auto method = line.substr(0, firstSpace);
    auto target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    auto version = line.substr(lastSpace + 1);
    // HTTP/1.1 stays open unless told "close"; any other version closes unless told "keep-alive".
    bool keepAlive = version == "HTTP/1.1" ? text::asciiLower(header(head, "connection")) != "close"
                                           : text::asciiLower(header(head, "connection")) == "keep-alive";
    // Requests with a body are not read: the connection closes after the answer.
    if (!header(head, "content-length").empty() || !header(head, "transfer-encoding").empty())
        keepAlive = false;
    // Reads `keepAlive` by reference, so the value must be final before the first reply. Returns
    // false when sending failed, which also ends the connection.
    auto reply = [&](std::string status, std::string headers) {
        return sendAll(connection, "HTTP/1.1 " + status + "\r\n" + headers + "Cache-Control: no-store\r\n" +
                                       (keepAlive ? "" : "Connection: close\r\n") + "\r\n");
    };

    std::shared_ptr<const OpenFile> file;
    // Only requests naming this server by its loopback address: a page
    // elsewhere that rebinds a host name to 127.0.0.1 gets nothing.
    if (target.starts_with(pathPrefix) && header(head, "host") == "127.0.0.1:" + std::to_string(port_))
        file = find(target.substr(pathPrefix.size()));
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0)
        return reply("404 Not Found", "Content-Length: 0\r\n") && keepAlive;
    if (method != "GET" && method != "HEAD")
        return reply("405 Method Not Allowed", "Allow: GET, HEAD\r\nContent-Length: 0\r\n") && keepAlive;

    // The size is taken anew for each request, so ranges are worked out against the file's current
    // length.
    auto size = static_cast<std::uint64_t>(st.st_size);
    auto range = byteRange(header(head, "range"), size);
    std::string common = "Content-Type: " + file->contentType + "\r\nAccept-Ranges: bytes\r\n";
    if (range.kind == ByteRange::Unsatisfiable)
        return reply("416 Range Not Satisfiable",
                     "Content-Range: bytes */" + std::to_string(size) + "\r\nContent-Length: 0\r\n") &&
               keepAlive;
    bool part = range.kind == ByteRange::Part;
    std::uint64_t first = part ? range.first : 0, length = part ? range.length : size;
    std::string headers = common + "Content-Length: " + std::to_string(length) + "\r\n";
    // The end position is inclusive: first 100 and length 50 of 1000 bytes give "bytes
    // 100-149/1000".
    if (part)
        headers += "Content-Range: bytes " + std::to_string(first) + "-" +
                   std::to_string(first + length - 1) + "/" + std::to_string(size) + "\r\n";
    if (!reply(part ? "206 Partial Content" : "200 OK", headers)) return false;
    // HEAD gets the same headers as GET, length included, but no body.
    if (method == "HEAD") return keepAlive;
    // After a broken transfer the promised length is not met and the client could not find the
    // next answer, so the connection closes.
    return sendFileRange(connection, file->fd, first, length) && keepAlive;
}

std::optional<std::string> MediaServer::create(const std::string& path) {
    // Not blocking on a FIFO or device; only regular files are served.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // From here the descriptor belongs to `file`, so the early returns below close it.
    auto file = std::make_shared<const OpenFile>(fd, contentTypeFor(path));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    try {
        if (listener_ < 0) start();
        auto token = randomToken();
        std::lock_guard lock(mutex_);
        files_.emplace(token, std::move(file));
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathPrefix) + token;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// Expects a URL from create() and takes what follows the last "/media/" as the token. An unknown
// token or a URL without that part changes nothing.
void MediaServer::release(const std::string& url) {
    auto at = url.rfind(pathPrefix);
    if (at == std::string::npos) return;
    std::lock_guard lock(mutex_);
    // Answers already being sent keep the file open until they end.
    files_.erase(url.substr(at + pathPrefix.size()));
}

// Returns a shared reference, so the file stays open after the lock is gone even if it is released
// meanwhile.
std::shared_ptr<const MediaServer::OpenFile> MediaServer::find(std::string_view token) {
    std::lock_guard lock(mutex_);
    auto it = files_.find(token);
    return it == files_.end() ? nullptr : it->second;
}

}  // namespace qelvo::desktop
