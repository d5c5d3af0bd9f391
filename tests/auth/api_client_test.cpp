/*
 * Tests the HTTP client, the reading of its responses and the rules for server addresses. The
 * client tests build a dispatcher first, then a stub with scripted replies where one is needed,
 * and send requests through call, which pumps the dispatcher until the callback has run and hands
 * back the outcome. Reading a response, judging an address and picking the address setting are
 * plain functions, checked directly without a server. Replies and holds are set on the stub before
 * the request that meets them.
 */
#include "auth/server_url.h"
#include "support.h"

namespace qelvo::auth {
namespace {

using testing::pumpUntil;
using testing::StubServer;

// The callback fills a local while pumpUntil drives the dispatcher. If the wait gives up, the
// failure is recorded and a default ApiOutcome is returned, so an empty optional is never read.
ApiOutcome call(platform::VirtualTimeDispatcher& ui, ApiClient& api, ApiRequest request) {
    std::optional<ApiOutcome> outcome;
    api.apiRequest(std::move(request), [&](ApiOutcome o) { outcome = std::move(o); });
    EXPECT_TRUE(pumpUntil(ui, [&] { return outcome.has_value(); }));
    return outcome.value_or(ApiOutcome{});
}

// Failures have two fallback texts. JSON that parses but brings no usable msg, such as null, an
// array or an empty msg, gets the text with the status in it, while a body that does not parse,
// the empty one included, gets the unreadable text. In the row with "ok":"true" the value is a
// string and not the boolean, so it counts as a failure.
TEST(ApiResponse, TheEnvelopeDecidesAndFailuresCarryTheirTexts) {
    struct Case {
        long status;
        std::string body;
        bool ok;
        std::string message;
        // Compared only in rows where ok is false; the 0 in the successful rows is a filler.
        int errorStatus;
    } cases[] = {
        {200, R"({"ok":true,"data":{"id":"t1"},"msg":""})", true, "", 0},
        {500, R"({"ok":true,"data":1})", true, "", 0},  // the status decides nothing by itself
        {200, R"({"ok":false,"data":null,"msg":"用户名或密码错误"})", false, "用户名或密码错误", 200},
        {401, R"({"ok":false,"msg":"登录已失效"})", false, "登录已失效", 401},
        {403, R"({"ok":false,"msg":""})", false, "请求失败（403）", 403},
        {502, R"({"ok":"true"})", false, "请求失败（502）", 502},
        {404, "null", false, "请求失败（404）", 404},
        {200, "[1,2]", false, "请求失败（200）", 200},
        {502, "<html>Bad gateway</html>", false, "服务器返回了无法解析的内容", 502},
        {200, "", false, "服务器返回了无法解析的内容", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto outcome = readResponse(c.status, c.body);
        EXPECT_EQ(outcome.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(outcome.error, (ApiError{c.message, c.errorStatus}));
        }
    }
    // The table never looks at the payload. Here data must be the value under the envelope's
    // "data" key, not the envelope itself.
    EXPECT_EQ(readResponse(200, R"({"ok":true,"data":{"id":"t1"}})").data["id"], "t1");
}

TEST(ApiClient, SendsJsonHeadersTheTokenAndTheBodyAsTheTableSays) {
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("GET", "/session", 200, R"({"ok":true,"data":{"user":{"id":"u1"}},"msg":""})");
    stub.reply("POST", "/logout", 200, R"({"ok":true,"data":null,"msg":""})");
    // The slash inside the id has to arrive as %2F. Sent raw it would split the id into two path
    // segments, and this reply would not match.
    stub.reply("PATCH", "/teams/a%2Fb", 200, R"({"ok":true,"data":null,"msg":""})");
    ApiClient api(ui, stub.baseUrl() + "/");  // a trailing slash is not doubled

    auto session = call(ui, api, {Method::Get, "/session", "tok-1", std::nullopt});
    ASSERT_TRUE(session.ok) << session.error.message;
    EXPECT_EQ(session.data["user"]["id"], "u1");
    EXPECT_TRUE(call(ui, api, {Method::Post, "/logout", "tok-1", std::nullopt}).ok);
    EXPECT_TRUE(
        call(ui, api,
             {Method::Patch, "/teams/" + pathSegment("a/b"), std::nullopt, nlohmann::json{{"name", "新名"}}})
            .ok);

    // Each call waits for its answer before the next one starts, so the indexes 0, 1 and 2 follow
    // the order of the calls above.
    auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& request : seen) EXPECT_EQ(request.contentType, "application/json");
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].authorization, "Bearer tok-1");
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    // A body of nullopt sends nothing at all, not the JSON text "null", even with POST.
    EXPECT_EQ(seen[1].body, "");
    EXPECT_EQ(seen[2].method, "PATCH");
    EXPECT_EQ(seen[2].authorization, "");
    // Parsed before the comparison, so spacing and the escaping of non-ASCII text do not matter.
    EXPECT_EQ(nlohmann::json::parse(seen[2].body), (nlohmann::json{{"name", "新名"}}));
}

TEST(ApiClient, FailuresEndWithTheirTextsAndStatuses) {
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.reply("GET", "/html", 503, "<html>down</html>");
    stub.reply("GET", "/refused", 403, R"({"ok":false,"data":null,"msg":"没有权限"})");
    // Leading spaces are legal JSON whitespace, so this body would count as a success if it were
    // read whole. Only the cap of 1000 given to the client below turns it into a failure.
    stub.reply("GET", "/huge", 200, std::string(2000, ' ') + R"({"ok":true})");
    ApiClient api(ui, stub.baseUrl(), {std::chrono::seconds(5), std::chrono::seconds(10), 1000});

    EXPECT_EQ(call(ui, api, {Method::Get, "/html", {}, {}}).error, (ApiError{unreadableText, 503}));
    EXPECT_EQ(call(ui, api, {Method::Get, "/refused", {}, {}}).error, (ApiError{"没有权限", 403}));
    EXPECT_EQ(call(ui, api, {Method::Get, "/missing", {}, {}}).error, (ApiError{"no such stub", 404}));
    // A body over the cap is not read on.
    EXPECT_EQ(call(ui, api, {Method::Get, "/huge", {}, {}}).error, (ApiError{unreadableText, 200}));

    ApiClient nowhere(ui, testing::nowhereUrl());
    // Status 0 means that no HTTP answer came, which sets this apart from refusals that carry the
    // server's status.
    EXPECT_EQ(call(ui, nowhere, {Method::Get, "/session", "t", {}}).error, (ApiError{unreachableText, 0}));
}

TEST(ApiClient, AnAnswerThatNeverComesEndsAtTheTimeoutAsUnreachable) {
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.hold("/session");
    // The stub holds the answer back, so the 300 ms limit is the one that runs out, well before
    // the 5 seconds.
    ApiClient api(ui, stub.baseUrl(), {std::chrono::seconds(5), std::chrono::milliseconds(300), 1 << 20});
    EXPECT_EQ(call(ui, api, {Method::Get, "/session", "t", {}}).error, (ApiError{unreachableText, 0}));
    stub.release("/session");
}

TEST(ApiClient, PlainHttpToAnotherMachineIsRefusedWithoutARequest) {
    platform::VirtualTimeDispatcher ui;
    ApiClient api(ui, "http://example.com/api");
    auto outcome = call(ui, api, {Method::Post, "/login", {}, nlohmann::json{{"password", "secret"}}});
    // The constructor takes the address without complaint; the refusal arrives as the outcome of
    // the request and quotes the address.
    EXPECT_EQ(outcome.error,
              (ApiError{"服务器地址必须使用 HTTPS（本机地址除外）：http://example.com/api", 0}));
}

TEST(ApiClient, DestroyedWithRequestsInFlightNeverAnswersThem) {
    platform::VirtualTimeDispatcher ui;
    StubServer stub;
    stub.hold("/session");
    bool answered = false;
    {
        ApiClient api(ui, stub.baseUrl());
        api.apiRequest({Method::Get, "/session", {}, {}}, [&](ApiOutcome) { answered = true; });
        // The client must be destroyed while its request is waiting at the stub, not before the
        // request has left.
        pumpUntil(ui, [&] { return stub.count("/session") == 1; });
    }
    stub.release("/session");
    // Gives the released answer time to arrive. Without this wait the check below would pass
    // before a late callback had any chance to run.
    testing::pumpFor(ui, std::chrono::milliseconds(50));
    EXPECT_FALSE(answered);
}

TEST(ServerUrl, OnlyHttpsLeavesThisMachine) {
    struct Case {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://qelvo.example.org/api", true},
        {"HTTPS://qelvo.example.org/api", true},
        {"http://127.0.0.1:8787/api", true},
        {"http://127.5.6.7/api", true},
        {"http://localhost:9/api", true},
        {"http://LOCALHOST/api", true},
        {"http://[::1]:8787/api", true},
        {"http://qelvo.example.org/api", false},
        {"http://128.0.0.1/api", false},
        {"http://[::2]/api", false},
        {"http://127.0.0.1.example.org/api", false},
        {"http://localhost.example.org/api", false},
        {"ftp://127.0.0.1/api", false},
        {"qelvo.example.org/api", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // An empty problem text means that the address is accepted.
        EXPECT_EQ(serverUrlProblem(c.url).empty(), c.accepted) << serverUrlProblem(c.url);
    }
    // An address with a scheme that is not allowed gets the HTTPS text; a string that is no URL
    // gets the other one.
    EXPECT_EQ(serverUrlProblem("ftp://x/api"), "服务器地址必须使用 HTTPS（本机地址除外）：ftp://x/api");
    EXPECT_EQ(serverUrlProblem("nonsense"), "服务器地址无效：nonsense");
}

TEST(ServerUrl, TheCommandLineWinsOverTheEnvironment) {
    // The lookup is a parameter, so the test does not depend on the real environment.
    auto env = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "QELVO_SERVER_URL") return "https://env.example/api";
        return std::nullopt;
    };
    auto none = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    using Args = std::vector<std::string>;
    EXPECT_EQ(serverUrlSetting(Args{"qelvo", "--server", "https://a/api"}, env), "https://a/api");
    EXPECT_EQ(serverUrlSetting(Args{"qelvo", "--server=https://b/api"}, env), "https://b/api");
    EXPECT_EQ(serverUrlSetting(Args{"qelvo"}, env), "https://env.example/api");
    // With an empty environment, nullopt shows that an option with an empty value, one with no
    // value after it and one that merely starts with the same letters all count as not given.
    EXPECT_EQ(serverUrlSetting(Args{"qelvo", "--server="}, none), std::nullopt);
    EXPECT_EQ(serverUrlSetting(Args{"qelvo", "--server"}, none), std::nullopt);
    EXPECT_EQ(serverUrlSetting(Args{"qelvo", "--servers=x"}, none), std::nullopt);
}

}  // namespace
}  // namespace qelvo::auth
