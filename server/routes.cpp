#include "routes.h"

#include "contract/contract.h"
#include "validation.h"

#include <httplib.h>

#include <iostream>

namespace qelvo::server {

namespace path = contract::path;

using nlohmann::json;

namespace {

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (reply.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
    res.set_content(envelope(reply), "application/json; charset=utf-8");
}

std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
        return {};
    return header.substr(scheme.size());
}

std::string clientAddress(const httplib::Request& req, bool trustForwardedFor) {
    if (trustForwardedFor) {
        const std::string forwarded = req.get_header_value("X-Forwarded-For");
        if (!forwarded.empty()) {
            auto last =
                forwarded.substr(forwarded.rfind(',') == std::string::npos ? 0 : forwarded.rfind(',') + 1);
            last.erase(0, last.find_first_not_of(' '));
            last.erase(last.find_last_not_of(' ') + 1);
            if (!last.empty()) return last;
        }
    }
    return req.remote_addr;
}

// A body that is not JSON is refused before any rule runs.
json parseBody(const httplib::Request& req) {
    if (req.body.empty()) return json::object();
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) throw BadRequest{"请求内容不是有效的 JSON"};
    return body;
}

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
        case 503:
            return "服务暂时不可用，请稍后再试";
        case 414:
            return "请求地址过长";
        default:
            return status >= 500 ? "服务器内部错误，请稍后再试" : "请求失败";
    }
}

using Anonymous = std::function<Reply(const httplib::Request&)>;
using Signed = std::function<Reply(const Caller&, const httplib::Request&)>;

// Runs a handler, turning bad input into 400 and unexpected failures into 500
// (logged with the route only: bodies and headers may hold secrets).
httplib::Server::Handler guard(Anonymous handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            for (size_t i = 1; i < req.matches.size(); ++i)
                if (!isIdText(req.matches[i].str())) return send(res, refusal(404, "找不到要操作的对象"));
            send(res, handler(req));
        } catch (const BadRequest& bad) {
            send(res, refusal(400, bad.msg));
        } catch (const UniqueViolation&) {
            // The checks under the write lock come first; the constraints are the backstop.
            send(res, refusal(409, "名称已被占用，请换一个"));
        } catch (const std::exception& e) {
            std::cerr << "qelvo-server: " << req.method << ' ' << req.matches[0].str()
                      << " failed: " << e.what() << '\n';
            send(res, refusal(500, statusText(500)));
        }
    };
}

httplib::Server::Handler guardSigned(Service& service, Signed handler) {
    return guard([&service, handler = std::move(handler)](const httplib::Request& req) {
        auto caller = service.authenticate(bearerToken(req));
        if (auto* reply = std::get_if<Reply>(&caller)) return *reply;
        return handler(std::get<Caller>(caller), req);
    });
}

// A path below the API root, and the pattern of one id segment after it.
std::string api(const char* path) { return std::string(contract::apiRoot) + path; }
constexpr const char* oneId = "/([^/]+)";

}  // namespace

void installRoutes(httplib::Server& http, Service& service, RouteOptions options) {
    Service* s = &service;
    const bool proxied = options.trustForwardedFor;
    http.set_payload_max_length(options.maxBodyBytes);
    // Called for every answer of 400 and above; fills only those that the
    // HTTP layer made itself (unknown path, body too large, bad request line).
    http.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            send(res, refusal(res.status, statusText(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        send(res, refusal(500, statusText(500)));
    });

    http.Get(api(path::health), guard([s](const httplib::Request&) { return s->health(); }));
    http.Get(api(path::session),
             guardSigned(service, [s](const Caller& c, const auto&) { return s->session(c); }));
    http.Post(api(path::login), guard([s, proxied](const httplib::Request& req) {
                  return s->login(parseBody(req), clientAddress(req, proxied));
              }));
    http.Post(api(path::registerAccount), guard([s, proxied](const httplib::Request& req) {
                  return s->registerAccount(parseBody(req), clientAddress(req, proxied));
              }));
    http.Post(api(path::logout),
              guardSigned(service, [s](const Caller& c, const auto&) { return s->logout(c); }));
    http.Get(api(path::groups), guard([s](const httplib::Request&) { return s->groups(); }));

    http.Get(api(path::teams),
             guardSigned(service, [s](const Caller& c, const auto&) { return s->teams(c); }));
    http.Post(api(path::teams), guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                  return s->createTeam(c, parseBody(req));
              }));
    http.Patch(api(path::teams) + oneId,
               guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                   return s->updateTeam(c, req.matches[1].str(), parseBody(req));
               }));
    http.Delete(api(path::teams) + oneId,
                guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                    return s->deleteTeam(c, req.matches[1].str());
                }));
    http.Post(api(path::teams) + oneId + path::members,
              guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                  return s->addMember(c, req.matches[1].str(), parseBody(req));
              }));
    http.Delete(api(path::teams) + oneId + path::members + oneId,
                guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                    return s->removeMember(c, req.matches[1].str(), req.matches[2].str());
                }));

    http.Get(api(path::users),
             guardSigned(service, [s](const Caller& c, const auto&) { return s->users(c); }));
    http.Patch(api(path::users) + oneId,
               guardSigned(service, [s, proxied](const Caller& c, const httplib::Request& req) {
                   return s->updateUser(c, req.matches[1].str(), parseBody(req), clientAddress(req, proxied));
               }));
    http.Delete(api(path::users) + oneId,
                guardSigned(service, [s](const Caller& c, const httplib::Request& req) {
                    return s->deleteUser(c, req.matches[1].str());
                }));
}

}  // namespace qelvo::server
