/*
 * Matches HTTP requests to Service calls and turns the results into responses. apiRoutes builds
 * the route table once; each request walks it until method and whole path fit, and the path's
 * captures go to guarded, which checks them, runs the route and maps exceptions to statuses.
 * Handlers return a Reply that send wraps in the envelope, and those needing an account are
 * wrapped in signedIn, which authenticates before the handler parses the body. The live route
 * builds its own HttpResponse, since its success is an upgrade. The table refers to the Service
 * and the LiveHub, so both must outlive the returned handler.
 */
#include "routes.h"

#include "contract/contract.h"
#include "lib/text/ascii_case.h"

#include "validation.h"

#include <iostream>
#include <regex>

namespace qelvo::server {

namespace path = contract::path;

using nlohmann::json;

namespace {

HttpResponse send(const Reply& reply) {
    HttpResponse res{reply.status, envelope(reply), {}, {}};
    if (reply.retryAfterSeconds > 0)
        res.headers.emplace_back("Retry-After", std::to_string(reply.retryAfterSeconds));
    return res;
}

// The scheme is matched in any letter case: "bearer abc" gives "abc". A missing header, another
// scheme, or "Bearer " with nothing after it gives an empty token, which is passed to authenticate
// like any other.
std::string bearerToken(const HttpRequest& req) {
    const std::string header = req.header("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() || !text::equalsLowerAscii(header.substr(0, scheme.size()), "bearer "))
        return {};
    return header.substr(scheme.size());
}

// A body that is not JSON is refused before any rule runs.
json parseBody(const HttpRequest& req) {
    // An empty body counts as an empty object, so handlers always receive a JSON value.
    if (req.body.empty()) return json::object();
    // With exceptions switched off, the parser returns a discarded value for bad input. It becomes
    // a BadRequest here, which guarded answers with 400.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw BadRequest{"请求内容不是有效的 JSON"};
    return body;
}

// Statuses without a text of their own fall back by range: 502 gets the server error text, 409 the
// general one.
std::string statusText(int status) {
    switch (status) {
        case 400:
            return "请求格式不正确";
        case 404:
            return "接口不存在";
        case 405:
            return "不支持的请求方法";
        case 413:
            return "请求内容过大";
        case 414:
            return "请求地址过长";
        case 429:
            return "来自该地址的连接过多，请稍后再试";
        case 431:
            return "请求头过大";
        case 503:
            return "服务暂时不可用，请稍后再试";
        default:
            return status >= 500 ? "服务器内部错误，请稍后再试" : "请求失败";
    }
}

// A request with the parts of its path that the route's pattern captured.
struct Call {
    // A reference, so a Call must not be kept after its request is gone.
    const HttpRequest& req;
    std::vector<std::string> ids;
};

using Handler = std::function<Reply(const Call&)>;
using Signed = std::function<Reply(const Caller&, const Call&)>;

using Answer = std::function<HttpResponse(const Call&)>;

// Both constructors end in an Answer, which lets guarded run every route the same way: a Handler
// is wrapped so that its Reply passes through send, an Answer is stored unchanged.
struct Route {
    Route(std::string method, std::regex path, Handler handler)
        : method(std::move(method)),
          path(std::move(path)),
          answer([handler = std::move(handler)](const Call& call) { return send(handler(call)); }) {}
    // For an answer that is no Reply.
    Route(std::string method, std::regex path, Answer answer)
        : method(std::move(method)), path(std::move(path)), answer(std::move(answer)) {}

    std::string method;
    std::regex path;
    Answer answer;
};

// Runs a handler, turning bad input into 400 and unexpected failures into 500
// (logged with the route only: bodies and headers may hold secrets).
HttpResponse guarded(const Route& route, const Call& call) {
    try {
        // Ids are checked before the route runs, so a malformed one gets 404 even ahead of
        // authentication, and handlers see only ids that passed isIdText.
        for (const auto& id : call.ids)
            if (!isIdText(id)) return send(refusal(404, "找不到要操作的对象"));
        return route.answer(call);
    } catch (const BadRequest& bad) {
        return send(refusal(400, bad.msg));
    } catch (const UniqueViolation&) {
        // The checks under the write lock come first; the constraints are the backstop.
        return send(refusal(409, "名称已被占用，请换一个"));
    } catch (const DatabaseBusy& e) {
        std::cerr << "qelvo-server: " << call.req.method << ' ' << call.req.path << ": " << e.what() << '\n';
        return statusAnswer(503);
    } catch (const std::exception& e) {
        std::cerr << "qelvo-server: " << call.req.method << ' ' << call.req.path << " failed: " << e.what()
                  << '\n';
        return statusAnswer(500);
    }
}

// authenticate yields either a Caller or a Reply. A Reply is returned as it is and the wrapped
// handler does not run.
Handler signedIn(Service& service, Signed handler) {
    return [&service, handler = std::move(handler)](const Call& call) {
        auto caller = service.authenticate(bearerToken(call.req));
        if (auto* reply = std::get_if<Reply>(&caller)) return *reply;
        return handler(std::get<Caller>(caller), call);
    };
}

// The path becomes part of a regular expression, so characters special to regex in it would act as
// a pattern.
std::regex api(const std::string& path) { return std::regex(std::string(contract::apiRoot) + path); }

// Checked like any call, then upgraded by the transport. The closings count
// is read before the check, so that access taken away meanwhile still counts.
HttpResponse openLive(Service& service, const LiveHub& hub, const Call& call) {
    if (!call.req.websocket) return send(refusal(400, "此接口只接受 WebSocket 连接"));
    // If access is withdrawn between this read and the checks below, the upgrade carries the older
    // count and the change can still be noticed. Reading it afterwards would hide that.
    const std::uint64_t epoch = hub.epoch();
    auto caller = service.authenticate(bearerToken(call.req));
    if (auto* reply = std::get_if<Reply>(&caller)) return send(*reply);
    const std::string& userId = std::get<Caller>(caller).user.id;
    // Only a refusal from the service is sent; a successful Reply is dropped because the upgrade
    // takes its place.
    if (Reply reply = service.openLive(std::get<Caller>(caller), call.ids[0]); !isSuccess(reply))
        return send(reply);
    HttpResponse upgrade;
    upgrade.live = LiveUpgrade{{call.ids[0], userId, {}}, epoch};
    return upgrade;
}

std::vector<Route> routeTable(Service& service, const LiveHub& hub) {
    Service* s = &service;
    // Captures one path segment without slashes. As the whole path must match, teams + id accepts
    // "/t1" after the teams path and captures "t1", but not "/t1/more". In the route with two ids,
    // ids[0] is the team and ids[1] the user.
    const std::string id = "/([^/]+)";
    const std::string teams = path::teams, users = path::users, members = path::members,
                      changes = path::changes;
    return {
        {"GET", api(path::health), [s](const Call&) { return s->health(); }},
        {"GET", api(path::session),
         signedIn(service, [s](const Caller& c, const Call&) { return s->session(c); })},
        {"POST", api(path::login),
         [s](const Call& call) { return s->login(parseBody(call.req), call.req.clientAddress); }},
        {"POST", api(path::registerAccount),
         [s](const Call& call) { return s->registerAccount(parseBody(call.req), call.req.clientAddress); }},
        {"POST", api(path::logout),
         signedIn(service, [s](const Caller& c, const Call&) { return s->logout(c); })},
        {"GET", api(path::groups), [s](const Call&) { return s->groups(); }},
        {"GET", api(teams), signedIn(service, [s](const Caller& c, const Call&) { return s->teams(c); })},
        {"POST", api(teams),
         signedIn(service,
                  [s](const Caller& c, const Call& call) { return s->createTeam(c, parseBody(call.req)); })},
        {"PATCH", api(teams + id),
         signedIn(service,
                  [s](const Caller& c, const Call& call) {
                      return s->updateTeam(c, call.ids[0], parseBody(call.req));
                  })},
        {"DELETE", api(teams + id),
         signedIn(service, [s](const Caller& c, const Call& call) { return s->deleteTeam(c, call.ids[0]); })},
        {"POST", api(teams + id + members),
         signedIn(service,
                  [s](const Caller& c, const Call& call) {
                      return s->addMember(c, call.ids[0], parseBody(call.req));
                  })},
        {"DELETE", api(teams + id + members + id),
         signedIn(service, [s](const Caller& c,
                               const Call& call) { return s->removeMember(c, call.ids[0], call.ids[1]); })},
        {"GET", api(teams + id + changes),
         signedIn(service, [s](const Caller& c,
                               const Call& call) { return s->changes(c, call.ids[0], call.req.query); })},
        {"POST", api(teams + id + changes),
         signedIn(service,
                  [s](const Caller& c, const Call& call) {
                      return s->pushChanges(c, call.ids[0], parseBody(call.req));
                  })},
        {"GET", api(users), signedIn(service, [s](const Caller& c, const Call&) { return s->users(c); })},
        {"PATCH", api(users + id),
         signedIn(service,
                  [s](const Caller& c, const Call& call) {
                      return s->updateUser(c, call.ids[0], parseBody(call.req), call.req.clientAddress);
                  })},
        {"DELETE", api(users + id),
         signedIn(service, [s](const Caller& c, const Call& call) { return s->deleteUser(c, call.ids[0]); })},
        {"GET", api(teams + id + path::live),
         Answer{[s, &hub](const Call& call) { return openLive(*s, hub, call); }}},
    };
}

}  // namespace

HttpResponse statusAnswer(int status) { return send(refusal(status, statusText(status))); }

// Decides from method and path alone, so the body is not needed. The pattern must stay in step
// with the POST changes route in routeTable; if that path moved without this one, its requests
// would get the ordinary limit.
std::size_t bodyLimit(const ConnectionLimits& limits, std::string_view method, std::string_view path) {
    // Static, so the expression is compiled on the first call and reused.
    static const std::regex changes(std::string(contract::apiRoot) + path::teams + "/[^/]+" + path::changes);
    if (method == "POST" && std::regex_match(path.begin(), path.end(), changes))
        return limits.maxSyncBodyBytes;
    return limits.maxBodyBytes;
}

RequestHandler apiRoutes(Service& service, const LiveHub& hub) {
    // The handler holds the table through a shared pointer, so copies of it share one set of
    // compiled expressions, which is const and only read.
    auto routes = std::make_shared<const std::vector<Route>>(routeTable(service, hub));
    return [routes](const HttpRequest& req) {
        for (const Route& route : *routes) {
            std::smatch match;
            // The method is compared first, which spares the costlier path match for routes that
            // cannot apply.
            if (route.method != req.method || !std::regex_match(req.path, match, route.path)) continue;
            Call call{req, {}};
            // Entry 0 of the match is the whole path, so the captured ids start at 1 and ids[0] is
            // match[1].
            for (size_t i = 1; i < match.size(); ++i) call.ids.push_back(match[i].str());
            return guarded(route, call);
        }
        return statusAnswer(404);
    };
}

}  // namespace qelvo::server
