/*
 * Sends JSON requests through libcurl on one worker thread and hands each outcome to the UI
 * dispatcher. apiRequest builds a Transfer and submit queues it; run drives it through the multi
 * handle, and finish turns the result into an ApiOutcome, using readResponse for completed
 * answers. The mutex guards only the queue and the stop flag. The active map belongs to the worker
 * thread until that thread is joined.
 */
#include "api_client.h"

#include "contract/contract.h"
#include "server_url.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace qelvo::auth {

namespace field = contract::field;

using nlohmann::json;

namespace {

const char* methodName(Method method) {
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Post:
            return "POST";
        case Method::Patch:
            return "PATCH";
        case Method::Delete:
            return "DELETE";
    }
    return "GET";
}

// A token with control characters would forge header lines; no server sends one.
bool isHeaderSafe(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// Owns what libcurl only points to during a request: the header list, the request body and the
// buffer for the answer. It is held by unique_ptr, so its address stays the same while it moves
// from the queue to the active map.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string requestBody;
    std::string responseBody;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    std::function<void(ApiOutcome)> deliver;

    ~Transfer() {
        curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

// Connections are opened close-on-exec (libcurl does not): a descriptor
// without the flag goes to every process the window starts meanwhile.
curl_socket_t openCloseOnExec(void*, curlsocktype, curl_sockaddr* address) {
    // Setting the flag at creation leaves no gap in which another thread could start a process
    // that inherits the socket.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Called for each chunk received. A body of exactly maxBody bytes still passes; tooLarge lets
// finish tell this abort from a network failure.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.responseBody.size() + bytes > transfer.maxBody) {
        transfer.tooLarge = true;
        return 0;  // aborts the transfer
    }
    transfer.responseBody.append(data, bytes);
    return bytes;
}

void ensureCurlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Success depends on the `ok` member, not on the HTTP status. The parser is told not to throw, so
// malformed text arrives as a discarded value.
ApiOutcome readResponse(long httpStatus, std::string_view body) {
    const int status = static_cast<int>(httpStatus);
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return {false, {}, {unreadableText, status}};
    // A missing `ok` becomes null, which is not equal to true; neither is the number 1 or the
    // string "true".
    if (parsed.is_object() && parsed.value(field::ok, json()) == true) {
        auto data = parsed.find(field::data);
        return {true, data == parsed.end() ? json() : std::move(*data), {}};
    }
    std::string msg;
    if (parsed.is_object()) {
        auto it = parsed.find(field::msg);
        if (it != parsed.end() && it->is_string()) msg = it->get<std::string>();
    }
    if (msg.empty()) msg = "请求失败（" + std::to_string(status) + "）";
    // Status 0 stands for an unreachable server elsewhere, so an answer that was read never
    // reports it.
    return {false, {}, {std::move(msg), status != 0 ? status : 400}};
}

// Encodes byte by byte, so an id cannot add path separators: '/' is 0x2F, whose halves 2 and 15
// give "%2F". The unsigned char keeps bytes above 0x7F valid for isalnum and as table indexes.
std::string pathSegment(std::string_view id) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct ApiClient::Worker {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    // Keyed by easy handle because libcurl's completion messages name the transfer that way.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    std::thread thread;

    Worker() {
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("libcurl could not start");
        // Requests beyond this wait inside libcurl: one user needs no more,
        // and the server limits the connections it takes from one address.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 4L);
        // Started last, since run uses the multi handle at once.
        thread = std::thread([this] { run(); });
    }

    // Transfers still queued or active are dropped without a call to deliver. Only after the join
    // may this thread touch the multi handle's transfers, and each must be removed from it before
    // active.clear() frees it.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi, easy);
        active.clear();
        curl_multi_cleanup(multi);
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    void run() {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                for (auto& transfer : incoming) {
                    CURL* easy = transfer->easy;
                    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
                        // On success the map takes ownership. On failure the transfer stays in the
                        // queue and is freed by the clear below.
                        active.emplace(easy, std::move(transfer));
                    } else {
                        transfer->deliver({false, {}, {unreachableText, 0}});
                    }
                }
                incoming.clear();
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                auto it = active.find(message->easy_handle);
                if (it == active.end()) continue;
                // The result is read first, because removing the handle invalidates the message.
                // Erasing comes last, as it frees the easy handle.
                finish(*it->second, message->data.result);
                curl_multi_remove_handle(multi, it->first);
                active.erase(it);
            }
            // Sleeps until there is socket activity, a wakeup or at most one second. A wakeup sent
            // before the poll begins is not lost: the poll then returns at once.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    static void finish(Transfer& transfer, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // Tested before the result code, since the abort in collect also makes the transfer fail.
        if (transfer.tooLarge)
            transfer.deliver({false, {}, {unreadableText, static_cast<int>(status)}});
        else if (result != CURLE_OK)
            transfer.deliver({false, {}, {unreachableText, 0}});
        else
            transfer.deliver(readResponse(status, transfer.responseBody));
    }
};

ApiClient::ApiClient(platform::Dispatcher& ui, std::string baseUrl, ApiLimits limits)
    : ui_(ui), limits_(limits) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    baseUrl_ = std::move(baseUrl);
    // A bad address does not fail construction; each request is answered with this text instead.
    urlProblem_ = serverUrlProblem(baseUrl_);
    local_ = isLoopbackUrl(baseUrl_);
    ensureCurlReady();
    worker_ = std::make_unique<Worker>();
}

// The worker ends first; the guard, ending after it, drops what it posted.
ApiClient::~ApiClient() { worker_.reset(); }

void ApiClient::apiRequest(ApiRequest request, Done done) {
    // Runs on the worker thread, or on the caller's for early failures, and only posts. It holds a
    // reference to the dispatcher, which must therefore outlive the worker.
    auto deliver = [&ui = ui_, done = guard_.guarded(std::move(done))](ApiOutcome outcome) {
        ui.post([done, outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
    };
    if (!urlProblem_.empty()) {
        deliver({false, {}, {urlProblem_, 0}});
        return;
    }

    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        deliver({false, {}, {unreachableText, 0}});
        return;
    }
    transfer->maxBody = limits_.maxBodyBytes;
    // Moved only here because the early returns above still need it.
    transfer->deliver = std::move(deliver);
    CURL* easy = transfer->easy;
    const std::string url = baseUrl_ + request.path;
    // libcurl copies string options, so the local url may go out of scope.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openCloseOnExec);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // A redirect could carry the bearer token elsewhere or drop TLS; the API has none.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "QELVO-Tools");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    if (local_) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");  // this machine is never behind a proxy

    transfer->headers = curl_slist_append(transfer->headers, "Content-Type: application/json");
    transfer->headers = curl_slist_append(transfer->headers, "Accept: application/json");
    // An empty value removes the Expect header, so larger bodies are not held back waiting for a
    // 100 Continue.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    // A token that fails the check is left out, and the request goes without an Authorization
    // header.
    if (request.token && isHeaderSafe(*request.token))
        transfer->headers =
            curl_slist_append(transfer->headers, ("Authorization: Bearer " + *request.token).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodName(request.method));
    if (request.body) {
        // Invalid UTF-8 is replaced with U+FFFD; the default handler would throw.
        transfer->requestBody = request.body->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // A POST without a body still sends an explicit length of 0. For the other methods, setting
    // the fields implies POST, and CURLOPT_CUSTOMREQUEST keeps the intended verb.
    if (request.body || request.method == Method::Post) {
        // libcurl does not copy this buffer, so it lives in the transfer and must not change after
        // this point.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(transfer->requestBody.size()));
    }
    // From here on the worker owns the transfer, and `easy` must not be used on this thread.
    worker_->submit(std::move(transfer));
}

}  // namespace qelvo::auth
