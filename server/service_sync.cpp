// A team's shared records: the change feed and change requests.
#include "contract/contract.h"
#include "fields.h"
#include "lib/text/hex.h"
#include "lib/text/json_string.h"
#include "live_notices.h"
#include "service.h"
#include "validation.h"

#include <charconv>

namespace qelvo::server {

namespace field = contract::field;

using nlohmann::json;

namespace {

// A feed page holds at most this many records (unless one commit changed
// more: a page holds whole commits); a change request at most this many ops.
constexpr std::int64_t maxPageSize = 5000;
constexpr std::size_t maxOpsPerRequest = 5000;

// The value of `name` in a query string, percent-decoded; nothing when absent.
std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
    // Pairs are tried from left to right and the first whose decoded name matches wins:
    // "after=3&after=9" gives "3". A name without "=" counts as present with an empty value, which
    // differs from an absent one: queryNumber refuses the first and falls back on the second.
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const auto eq = pair.find('=');
        if (text::percentDecoded(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : text::percentDecoded(pair.substr(eq + 1));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// A whole number of at least `min` in the query, `fallback` when absent.
std::int64_t queryNumber(std::string_view query, const char* name, std::int64_t min, std::int64_t fallback) {
    const auto text = queryValue(query, name);
    if (!text) return fallback;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars stops at the first character that is not part of the number, so for "12x" it
    // succeeds but `end` falls short of the text. Comparing `end` refuses that input; `ec` covers
    // empty text and numbers too large for 64 bits.
    if (ec != std::errc() || end != text->data() + text->size() || value < min)
        throw BadRequest{std::string("「") + name + "」应为不小于 " + std::to_string(min) + " 的整数"};
    return value;
}

// A whole number of at least 0 in the body.
std::int64_t countField(const json& body, const char* name) {
    const auto it = body.find(name);
    // A number written as 5.0 is not an integer here and is refused. One above the signed 64-bit
    // range turns negative in get() and fails the same test.
    if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
        throw BadRequest{std::string("「") + name + "」应为不小于 0 的整数"};
    return it->get<std::int64_t>();
}

// Checks the envelope only: the client, the base and that each op is an object with a number. A
// fault here throws and refuses the whole request, while the contents of an op are judged later,
// op by op, so one bad op does not stop the others.
ChangeRequest parseChangeRequest(const json& body) {
    requireObject(body);
    ChangeRequest request;
    request.client = textField(body, field::client).value_or("");
    if (!isIdText(request.client)) throw BadRequest{"「client」应为 1 到 64 个字符的客户端标识"};
    request.base = countField(body, field::base);
    const auto ops = body.find(field::ops);
    if (ops == body.end() || !ops->is_array()) throw BadRequest{"「ops」应为列表"};
    request.ops.reserve(ops->size());
    for (const auto& op : *ops) {
        if (!op.is_object()) throw BadRequest{"「ops」的每一项都应为对象"};
        // The op keeps its whole JSON object as its body; the number is taken out because
        // duplicates are found by it.
        request.ops.push_back({countField(op, field::op), op});
    }
    return request;
}

// `"name":` after a comma.
void appendName(std::string& out, const char* name) {
    // The inner `+=` runs first and returns `out`, so the comma lands before the name.
    text::appendJsonString(out += ',', name);
    out += ':';
}

// `record` and `overwrote` are written only when the op has them, so a reader must treat both as
// optional.
void appendResult(std::string& out, const OpResult& result) {
    text::appendJsonString(out += '{', field::op);
    out += ':' + std::to_string(result.op);
    appendName(out, field::status);
    text::appendJsonString(out, result.status);
    appendName(out, field::rev);
    out += std::to_string(result.rev);
    if (result.record) {
        appendName(out, field::record);
        appendChange(out, *result.record);
    }
    if (!result.overwrote.is_null()) {
        appendName(out, field::overwrote);
        // Invalid UTF-8 in a stored value is replaced; with the default handler dump() would throw
        // and the whole answer would be lost.
        out += result.overwrote.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    out += '}';
}

// `{"rev":R`, the start of both answers.
std::string openWithRev(std::int64_t rev, std::size_t sizeHint) {
    // The object is left open: each caller appends its own members and the closing brace.
    std::string out;
    out.reserve(sizeHint + 64);
    text::appendJsonString(out += '{', field::rev);
    out += ':' + std::to_string(rev);
    return out;
}

}  // namespace

Reply Service::changes(const Caller& caller, const std::string& teamId, const std::string& query) {
    const std::int64_t after = queryNumber(query, contract::query::after, 0, 0);
    // A limit above the maximum is lowered, not refused: limit=9000 reads 5000, while limit=0 is a
    // BadRequest.
    const std::int64_t limit =
        std::min(queryNumber(query, contract::query::limit, 1, maxPageSize), maxPageSize);
    const auto access = repo_.teamAccess(teamId, caller.user.id);
    if (!access.exists) return refusal(404, "字幕组不存在");
    // An empty role means the caller is not a member; system administrators may read without being
    // one.
    if (access.role.empty() && !caller.user.isAdmin)
        return refusal(403, "只有该组成员或系统管理员可以查看组内数据");
    const ChangePage page = repo_.changes(teamId, after, limit);
    std::string out = openWithRev(page.rev, page.changes.size());
    appendName(out, field::more);
    out += page.more ? "true" : "false";
    appendName(out, field::changes);
    // The page already holds the changes as a JSON array in text, so it goes in as it is, without
    // being parsed or quoted again.
    out += page.changes;
    return successText(out += '}');
}

// Access is not looked up here, unlike in changes(): the outcome of applyChanges tells a missing
// team from a caller who may not write. Once the request as a whole is accepted the answer is a
// success even if single ops were refused, so a client has to read the status of each result.
Reply Service::pushChanges(const Caller& caller, const std::string& teamId, const json& body) {
    const ChangeRequest request = parseChangeRequest(body);
    // Exactly 5000 ops still pass; 5001 are refused before the repository is called.
    if (request.ops.size() > maxOpsPerRequest)
        return refusal(413, "一次最多提交 " + std::to_string(maxOpsPerRequest) + " 项修改，请分批发送");
    const ChangeOutcome outcome = repo_.applyChanges(teamId, caller.user.id, request, now_());
    switch (outcome.outcome) {
        case Outcome::Ok:
            break;
        case Outcome::NotFound:
            return refusal(404, "字幕组不存在");
        default:
            return refusal(403, "只有该组成员或系统管理员可以修改组内数据");
    }
    // The commit is durable here: those listening may now pull it.
    if (outcome.applied.changed) notices_.committed(teamId, outcome.applied.rev);
    // 48 bytes per result is only a guess for the reservation; longer results make the string
    // grow.
    std::string out = openWithRev(outcome.applied.rev, outcome.applied.results.size() * 48);
    appendName(out, field::results);
    out += '[';
    for (std::size_t i = 0; i < outcome.applied.results.size(); ++i) {
        if (i > 0) out += ',';
        appendResult(out, outcome.applied.results[i]);
    }
    return successText(out += "]}");
}

}  // namespace qelvo::server
