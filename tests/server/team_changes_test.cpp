// A team's shared records through the server: the feed, the change request's
// statuses, merges and refusals, and what survives a restart or a crash.
#include "backends.h"

#include <map>
#include <regex>
#include <set>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

// Drives a team's shared records through the HTTP interface: tests push numbered ops against a
// base revision and read the outcome from the per-op results, the change feed, or a snapshot built
// from the feed. An accepted request becomes one commit and raises the team's revision by one, so
// many tests compare exact revisions; a new team starts at 1. Rights are granted by the
// administrator and decide op by op, while a bad token, a foreign team or a malformed body refuses
// the whole request. Some tests stop the server and start another on the same database, after
// which they log in again.
class TeamChanges : public ServedBackendTest {
protected:
    // `query` is appended as it stands, so it brings its own question mark; an empty one asks for
    // the feed without parameters.
    Response feed(const std::string& teamId, const std::string& query, const std::string& token) const {
        return server->call("GET", "/teams/" + teamId + "/changes" + query, {}, token);
    }

    // `base` is the revision the writer claims to have seen, which decides whether an overwrite is
    // reported. Ops are numbered per client, so a test that keeps the default client must use a
    // fresh `op` number for each new write.
    Response push(const std::string& teamId, const std::string& token, const json& ops, std::int64_t base,
                  const std::string& client = "client-a") const {
        return server->call("POST", "/teams/" + teamId + "/changes",
                            json{{"client", client}, {"base", base}, {"ops", ops}}, token);
    }

    // The team's live records, by kind and id, read page by page.
    std::map<std::string, std::map<std::string, json>> snapshot(const std::string& teamId,
                                                                const std::string& token,
                                                                const std::string& limit = "") const {
        std::map<std::string, std::map<std::string, json>> records;
        // `limit` is glued on after the `after` value, so it must start with an ampersand, as in
        // `&limit=4`.
        const auto first = feed(teamId, "?after=0" + limit, token);
        EXPECT_TRUE(first.ok()) << first.msg();
        json page = first.data();
        for (;;) {
            for (const auto& change : page["changes"]) {
                // A feed read from 0 describes the present state, so a deleted record has no place
                // in it; a feed read from a later revision does list deletions.
                EXPECT_FALSE(change["deleted"].get<bool>());
                records[change["kind"]][change["id"]] = change["fields"];
            }
            if (!page["more"].get<bool>()) break;
            // The page's own `rev` is where the next one begins. Counting records instead would go
            // wrong, as a page can hold more than the limit.
            page = feed(teamId, "?after=" + std::to_string(page["rev"].get<std::int64_t>()) + limit, token)
                       .data();
        }
        return records;
    }

    // The team's revision: what a feed past every change says.
    std::int64_t rev(const std::string& teamId, const std::string& token) const {
        // The number only has to lie beyond any revision a test reaches; the empty page that comes
        // back still carries the team's current `rev`.
        return feed(teamId, "?after=1000000000", token).data()["rev"];
    }

    // `ASSERT_TRUE` leaves only this method when it fails, so the calling test goes on and its
    // later checks fail as well.
    void grant(const std::string& userId, const json& perms) const {
        ASSERT_TRUE(server->call("PATCH", "/users/" + userId, json{{"perms", perms}}, admin).ok());
    }

    // Builds one op that writes the named fields; a field left out of `fields` keeps its value on
    // an existing record.
    static json set(std::int64_t op, const std::string& kind, const std::string& id, const json& fields) {
        return {{"op", op}, {"kind", kind}, {"id", id}, {"set", fields}};
    }
};

// An empty id stands for none or several records, so a caller's next `at` lookup with it throws
// and the test fails there rather than going on with an arbitrary record.
std::string onlyId(const std::map<std::string, json>& records) {
    return records.size() == 1 ? records.begin()->first : std::string();
}

TEST_P(TeamChanges, ANewTeamStartsWithTheChecklistAndTheDefaultPreset) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    // Registering a manager makes a team as a side effect; its id is read back from the session.
    const std::string registered =
        server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const auto created = server->call("POST", "/teams", json{{"name", "夜航字幕组"}}, ownerToken);
    ASSERT_TRUE(created.ok()) << created.msg();
    // The two teams come from different routes, registration and `POST /teams`, and must start out
    // alike.
    for (const std::string& teamId : {registered, created.data()["id"].get<std::string>()}) {
        const auto records = snapshot(teamId, ownerToken);
        ASSERT_EQ(records.size(), 2u) << teamId;
        ASSERT_EQ(records.at("qc").size(), 9u);
        // Checklist ids are generated for each team, so only their form can be checked, while the
        // preset below has a fixed id.
        for (const auto& [id, fields] : records.at("qc")) {
            EXPECT_TRUE(std::regex_match(id, std::regex("qc_[0-9a-z]{7}"))) << id;
            EXPECT_EQ(fields["status"], "na");
            EXPECT_FALSE(fields.contains("teamId"));
        }
        const json preset = records.at("preset").at("preset_default");
        EXPECT_EQ(preset["videoCodec"], "libx264");
        EXPECT_EQ(preset["name"], "Web 通用 H.264");
        EXPECT_EQ(preset["maxrate"], nullptr);  // every field named, an absent one as null
        EXPECT_FALSE(preset.contains("id"));
        // Ten starting records but revision 1: they were written in a single commit. Other tests
        // rely on this when they pass 1 as the base.
        EXPECT_EQ(rev(teamId, ownerToken), 1);
    }
}

TEST_P(TeamChanges, TheBuiltInTeamStartsWithTheSampleRecords) {
    const auto records = snapshot("t_qelvo", admin);
    const std::map<std::string, size_t> counts = {
        {"project", 1}, {"episode", 3},  {"stage", 33}, {"document", 1}, {"line", 4},
        {"segment", 4}, {"glossary", 2}, {"qc", 9},     {"preset", 1},   {"sourceJob", 1}};
    // Comparing whole maps also catches a kind that should not be there, which looking up the
    // expected kinds one by one would miss.
    std::map<std::string, size_t> got;
    for (const auto& [kind, byId] : records) got[kind] = byId.size();
    EXPECT_EQ(got, counts);

    const std::string projectId = onlyId(records.at("project"));
    const std::string documentId = onlyId(records.at("document"));
    EXPECT_EQ(records.at("project").at(projectId)["name"], "示例：深夜动画 S1");
    EXPECT_TRUE(std::regex_match(documentId, std::regex("doc_[0-9a-z]{7}"))) << documentId;
    // Three episodes must give three different values; two episodes with the same `order` would
    // leave the set with two.
    std::set<double> orders;
    for (const auto& [id, episode] : records.at("episode")) {
        EXPECT_EQ(episode["projectId"], projectId);
        orders.insert(episode["order"].get<double>());
        // A stage's id is its episode's id, a colon and the stage key, so it can be looked up
        // without searching.
        EXPECT_EQ(records.at("stage").at(id + ":raw")["status"], "done");
        EXPECT_EQ(records.at("stage").at(id + ":upload")["episodeId"], id);
    }
    EXPECT_EQ(orders.size(), 3u);
    for (const auto& [id, line] : records.at("line")) {
        EXPECT_EQ(line["documentId"], documentId);
        EXPECT_TRUE(line.contains("actor") && line.contains("comment") && line.contains("order")) << line;
    }
    for (const auto& [id, segment] : records.at("segment")) EXPECT_EQ(segment["documentId"], documentId);
    EXPECT_EQ(records.at("sourceJob").begin()->second["tool"], "makemkv");
}

TEST_P(TeamChanges, OnlyMembersAndAdministratorsReadATeam) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const auto [memberToken, memberId] = server->registerMember("ming", teamId);
    const auto [outsiderToken, outsiderId] = server->registerMember("hua", "t_qelvo");
    struct Case {
        std::string who, team, query, token;
        long status;
    };
    // The 401, 403 and 404 rows keep the query valid and the 400 rows use the owner's token, so
    // each refusal has a single cause.
    const Case cases[] = {
        {"owner", teamId, "?after=0", ownerToken, 200},
        {"member without rights", teamId, "?after=0", memberToken, 200},
        {"administrator outside the team", teamId, "", admin, 200},
        {"member of another team", teamId, "?after=0", outsiderToken, 403},
        {"no token", teamId, "?after=0", "", 401},
        {"unknown token", teamId, "?after=0", "not-a-token", 401},
        {"unknown team", "t_missing", "?after=0", ownerToken, 404},
        {"negative after", teamId, "?after=-1", ownerToken, 400},
        {"after not a number", teamId, "?after=x", ownerToken, 400},
        {"limit zero", teamId, "?after=0&limit=0", ownerToken, 400},
    };
    for (const auto& c : cases) {
        const auto r = feed(c.team, c.query, c.token);
        EXPECT_EQ(r.status, c.status) << c.who;
        if (c.status == 200) {
            // Nine checklist items and the default preset. A member without rights gets the same
            // ten: rights limit writing, not reading.
            EXPECT_EQ(r.data()["changes"].size(), 10u) << c.who;
        } else {
            EXPECT_FALSE(r.msg().empty()) << c.who;
        }
    }
    // The op is well formed, so the refusals below come from the token or the team and not from
    // its content.
    const json op = set(1, "qc", "qc_outsider", {{"label", "x"}});
    EXPECT_EQ(push(teamId, outsiderToken, json::array({op}), 0).status, 403);
    EXPECT_EQ(push(teamId, "", json::array({op}), 0).status, 401);
    EXPECT_EQ(push("t_missing", ownerToken, json::array({op}), 0).status, 404);
}

TEST_P(TeamChanges, EachOpGetsItsStatus) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const auto [memberToken, memberId] = server->registerMember("ming", teamId);
    // With these two rights, writes to `qc`, `document` and `line` can succeed, while `preset` and
    // `glossary` are refused.
    grant(memberId, {{"qc", true}, {"subtitle", true}});
    const auto before = snapshot(teamId, ownerToken);
    const std::string qcId = before.at("qc").begin()->first;
    const json qcItem = before.at("qc").begin()->second;

    struct Case {
        std::string what;
        json op;
        std::string status;
        // Whether the result carries the server's copy. A refused op gets it if the record exists,
        // so the client can undo its own change; an applied op, or one on a record that does not
        // exist, gets none.
        bool withRecord;
    };
    // The order matters, as the ops are applied one after another in a single request. Op 5 needs
    // the document made by op 4, and op 13 gets a record back only because op 5 has created that
    // line.
    const Case cases[] = {
        {"new QC item",
         set(1, "qc", "qc_added1", {{"category", "字幕"}, {"label", "无错字"}, {"status", "na"}}), "applied",
         false},
        {"field of an existing record", set(2, "qc", qcId, {{"status", "pass"}}), "applied", false},
        {"optional field cleared", set(3, "qc", qcId, {{"note", nullptr}}), "applied", false},
        {"document", set(4, "document", "doc_main001", {{"name", "ep01.ass"}, {"format", "ass"}}), "applied",
         false},
        {"line of that document",
         set(5, "line", "ev_line0001",
             {{"documentId", "doc_main001"},
              {"start", 1000},
              {"end", 2500.5},
              {"text", "你好"},
              {"order", 0.5},
              {"actor", "A"}}),
         "applied", false},
        {"module without the right", set(6, "preset", "preset_default", {{"crf", 20}}), "forbidden", true},
        {"new record without the right", set(7, "glossary", "g_new00001", {{"src", "a"}}), "forbidden",
         false},
        {"unknown kind", set(8, "tasks", "x_1", {{"label", "a"}}), "invalid", false},
        {"unknown field", set(9, "qc", qcId, {{"priority", 1}}), "invalid", true},
        {"team on the wire", set(10, "qc", qcId, {{"teamId", teamId}}), "invalid", true},
        {"text given a number", set(11, "qc", qcId, {{"label", 5}}), "invalid", true},
        {"required field given null", set(12, "qc", qcId, {{"status", nullptr}}), "invalid", true},
        {"number given a text", set(13, "line", "ev_line0001", {{"start", "1s"}}), "invalid", true},
        {"line of a missing document",
         set(14, "line", "ev_line0002", {{"documentId", "doc_none"}, {"text", "x"}}), "invalid", false},
        {"line without its document", set(15, "line", "ev_line0003", {{"text", "x"}}), "invalid", false},
        {"neither set nor delete", json{{"op", 16}, {"kind", "qc"}, {"id", qcId}}, "invalid", true},
        {"id not text", json{{"op", 17}, {"kind", "qc"}, {"id", 5}, {"set", json::object()}}, "invalid",
         false},
    };
    // One request holds good and bad ops together: a refused op must not stop those after it or
    // undo those before it.
    json ops = json::array();
    for (const auto& c : cases) ops.push_back(c.op);
    const auto r = push(teamId, memberToken, ops, rev(teamId, memberToken));
    ASSERT_TRUE(r.ok()) << r.msg();
    const json results = r.data()["results"];
    ASSERT_EQ(results.size(), std::size(cases));
    // Results come back in the order of the ops, so index i belongs to case i and op number i + 1.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(results[i]["op"], c.op["op"]) << c.what;
        EXPECT_EQ(results[i]["status"], c.status) << c.what;
        EXPECT_EQ(results[i].contains("record"), c.withRecord) << c.what << ": " << results[i];
        if (c.status == "applied") {
            // The applied ops share the revision of the request, as they are one commit.
            EXPECT_EQ(results[i]["rev"], r.data()["rev"]) << c.what;
        }
    }
    EXPECT_EQ(r.data()["rev"], 2);                         // one request, one commit
    // Index 5 is op 6, which tried to set `crf` to 20 and was refused; the copy shows the 23 still
    // in force.
    EXPECT_EQ(results[5]["record"]["fields"]["crf"], 23);  // the server's form, to put back
    // Index 8 is op 9. Its copy already shows the `pass` written by op 2 of the same request, not
    // the `na` from before it.
    EXPECT_EQ(results[8]["record"]["fields"]["status"], "pass");

    const auto after = snapshot(teamId, ownerToken);
    EXPECT_EQ(after.at("qc").at(qcId)["status"], "pass");
    EXPECT_EQ(after.at("qc").at(qcId)["label"], qcItem["label"]);
    EXPECT_EQ(after.at("qc").at(qcId)["note"], nullptr);
    // The nine items from the start and `qc_added1`.
    EXPECT_EQ(after.at("qc").size(), 10u);
    EXPECT_EQ(after.at("line").at("ev_line0001")["end"], 2500.5);
    EXPECT_EQ(after.at("preset").at("preset_default")["crf"], 23);
    // Op 7 was the only glossary write and was forbidden, so the kind does not appear at all.
    EXPECT_FALSE(after.contains("glossary"));
}

TEST_P(TeamChanges, EachKindNeedsTheRightOfItsModule) {
    const auto [memberToken, memberId] = server->registerMember("ming", "t_qelvo");
    const auto seed = snapshot("t_qelvo", admin);
    // Episodes, stages, lines and segments name a parent, so the ids of real sample records are
    // needed; with a made-up parent an op could fail as invalid and hide the answer about rights.
    const std::string projectId = onlyId(seed.at("project"));
    const std::string episodeId = seed.at("episode").begin()->first;
    const std::string documentId = onlyId(seed.at("document"));
    struct Case {
        std::string kind, id, module;
        json fields;
    };
    // Several kinds can share a module: `project` covers three of them, so its round must give
    // three applied and eight forbidden results.
    const std::vector<Case> cases = {
        {"project", "pr_right01", "project", {{"name", "新项目"}}},
        {"episode", "ep_right01", "project", {{"projectId", projectId}, {"code", "EP04"}}},
        {"stage", episodeId + ":extra", "project", {{"episodeId", episodeId}, {"key", "extra"}}},
        {"document", documentId, "subtitle", {{"name", "renamed.srt"}}},
        {"line", "ev_right01", "subtitle", {{"documentId", documentId}, {"text", "台词"}}},
        {"segment", "seg_right01", "translate", {{"documentId", documentId}, {"source", "原文"}}},
        {"glossary", "g_right01", "translate", {{"src", "a"}}},
        {"qc", "qc_right01", "qc", {{"label", "检查"}}},
        {"preset", "preset_right", "encode", {{"name", "x265"}}},
        {"sourceJob", "sj_right01", "source", {{"title", "BD"}}},
        {"muxJob", "mux_right01", "mux", {{"name", "封装"}, {"tracks", json::array()}}},
    };
    // Counts on through all rounds, from 1 to 77 for seven modules of eleven cases. Starting again
    // at 1 would bring back `duplicate` for ops applied in an earlier round.
    int op = 0;
    for (const std::string module : {"project", "source", "translate", "subtitle", "encode", "qc", "mux"}) {
        // Names all seven modules with true or false, so the right from the previous round is
        // taken away explicitly.
        json perms = json::object();
        for (const std::string other : {"project", "source", "translate", "subtitle", "encode", "qc", "mux"})
            perms[other] = other == module;
        grant(memberId, perms);
        json ops = json::array();
        for (const auto& c : cases) ops.push_back(set(++op, c.kind, c.id, c.fields));
        // The base stays 1 while the revision rises: an old base does not get a write refused.
        const auto r = push("t_qelvo", memberToken, ops, 1);
        ASSERT_TRUE(r.ok()) << r.msg();
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(r.data()["results"][i]["status"], cases[i].module == module ? "applied" : "forbidden")
                << module << " writing " << cases[i].kind;
    }
}

TEST_P(TeamChanges, AnOpAppliesOnceEvenAcrossARestart) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const json first = json::array({set(7, "qc", "qc_once0001", {{"label", "第一次"}})});
    const auto applied = push(teamId, ownerToken, first, 1);
    ASSERT_EQ(applied.data()["results"][0]["status"], "applied");
    // The old process must be gone before another opens the same database; the answer to the
    // repeated op can then come only from what was stored.
    server->terminate();
    server = std::make_unique<ServerProcess>(*db);
    const std::string token = server->login("lin", "secret-lin");
    // The same op number from the same client, even with other content, is not applied again.
    const json again = json::array({set(7, "qc", "qc_once0001", {{"label", "第二次"}})});
    const auto r = push(teamId, token, again, 1);
    EXPECT_EQ(r.data()["results"][0]["status"], "duplicate");
    // A duplicate reports the revision of its first application, so a client that missed the first
    // answer still learns where its op landed. The team's revision does not move either.
    EXPECT_EQ(r.data()["results"][0]["rev"], applied.data()["rev"]);
    EXPECT_EQ(r.data()["rev"], applied.data()["rev"]);
    EXPECT_EQ(snapshot(teamId, token).at("qc").at("qc_once0001")["label"], "第一次");
    // Another client's op 7 is its own.
    EXPECT_EQ(push(teamId, token, again, 1, "client-b").data()["results"][0]["status"], "applied");
}

TEST_P(TeamChanges, ChangesOfOthersAreMergedPerFieldAndOverwritesAreTold) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const auto [memberToken, memberId] = server->registerMember("ming", teamId);
    grant(memberId, {{"qc", true}});
    const std::string qcId = snapshot(teamId, ownerToken).at("qc").begin()->first;
    // Both writers keep using this old revision, as two clients would that have not yet seen each
    // other's work.
    const std::int64_t base = rev(teamId, ownerToken);

    // Both start from `base`: the owner changes the label, the member the status and the label.
    const auto ownerWrite =
        push(teamId, ownerToken, json::array({set(1, "qc", qcId, {{"label", "组长的说法"}})}), base);
    ASSERT_TRUE(ownerWrite.ok());
    const std::int64_t ownerRev = ownerWrite.data()["rev"];
    // The same record but another field than the owner's, so both changes stand and nothing counts
    // as overwritten. Op 1 from the same client name is no duplicate here, because another user
    // sent it.
    const auto statusOnly =
        push(teamId, memberToken, json::array({set(1, "qc", qcId, {{"status", "fail"}})}), base);
    EXPECT_FALSE(statusOnly.data()["results"][0].contains("overwrote")) << statusOnly.data();
    auto merged = snapshot(teamId, ownerToken).at("qc").at(qcId);
    EXPECT_EQ(merged["label"], "组长的说法");
    EXPECT_EQ(merged["status"], "fail");

    // Now the field is the one the owner changed after `base`. The later write wins, and the
    // answer names what it replaced.
    const auto labelToo =
        push(teamId, memberToken, json::array({set(2, "qc", qcId, {{"label", "组员的说法"}})}), base);
    EXPECT_EQ(labelToo.data()["results"][0]["status"], "applied");
    // For each overwritten field: the lost value, who wrote it and in which revision, enough for a
    // client to show or restore it.
    EXPECT_EQ(labelToo.data()["results"][0]["overwrote"],
              (json{{"label", {{"value", "组长的说法"}, {"by", ownerId}, {"rev", ownerRev}}}}));

    // Not told: a change the writer had seen, and the writer's own change.
    const std::int64_t now = rev(teamId, memberToken);
    const auto seen = push(teamId, ownerToken, json::array({set(2, "qc", qcId, {{"label", "定稿"}})}), now);
    EXPECT_FALSE(seen.data()["results"][0].contains("overwrote"));
    // The base is old again, but the value being replaced is the owner's own from op 2. The
    // member's label, written in between, is not reported, since it was already gone.
    const auto own = push(teamId, ownerToken, json::array({set(3, "qc", qcId, {{"label", "再改"}})}), base);
    EXPECT_FALSE(own.data()["results"][0].contains("overwrote"));
}

TEST_P(TeamChanges, ADeleteReachesTheFeedAndLeavesTheSnapshot) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const std::string qcId = snapshot(teamId, ownerToken).at("qc").begin()->first;
    // A delete op carries `delete` in place of `set`.
    const auto r = push(teamId, ownerToken,
                        json::array({{{"op", 1}, {"kind", "qc"}, {"id", qcId}, {"delete", true}}}), 1);
    ASSERT_EQ(r.data()["results"][0]["status"], "applied");

    // Starting after 1 leaves out the first commit, so the delete in revision 2 is the one change
    // to expect.
    const json changes = feed(teamId, "?after=1", ownerToken).data()["changes"];
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["id"], qcId);
    EXPECT_TRUE(changes[0]["deleted"].get<bool>());
    EXPECT_EQ(changes[0]["by"], ownerId);
    EXPECT_EQ(changes[0]["rev"], 2);
    const auto live = snapshot(teamId, ownerToken);
    // Nine checklist items less the deleted one.
    EXPECT_EQ(live.at("qc").size(), 8u);
    EXPECT_FALSE(live.at("qc").contains(qcId));

    // The base of 2 says the writer has seen the delete, and still a `set` does not bring the
    // record back. The copy marked as deleted tells the client to drop its own.
    const auto revived = push(teamId, ownerToken, json::array({set(2, "qc", qcId, {{"label", "x"}})}), 2);
    EXPECT_EQ(revived.data()["results"][0]["status"], "invalid");
    EXPECT_TRUE(revived.data()["results"][0]["record"]["deleted"].get<bool>());
}

TEST_P(TeamChanges, ADeletedRecordTakesItsPartsAlong) {
    const auto before = snapshot("t_qelvo", admin);
    const std::string projectId = before.at("project").begin()->first;
    const std::string documentId = before.at("document").begin()->first;
    auto remove = [](int op, const std::string& kind, const std::string& id) {
        return json{{"op", op}, {"kind", kind}, {"id", id}, {"delete", true}};
    };
    // Just two ops; the episodes, stages and lines checked below must go without being named.
    const auto r = push("t_qelvo", admin,
                        json::array({remove(1, "project", projectId), remove(2, "document", documentId)}), 1);
    ASSERT_TRUE(r.ok()) << r.msg();
    const auto after = snapshot("t_qelvo", admin);
    for (const char* gone : {"project", "episode", "stage", "document", "line"})
        EXPECT_FALSE(after.contains(gone)) << gone;
    // Segments are the translators' records: they stay.
    EXPECT_EQ(after.at("segment").size(), 4u);
    const json changes = feed("t_qelvo", "?after=1", admin).data()["changes"];
    // The project, three episodes, 33 stages, the document and four lines: 42 changes. Deleted
    // parts are listed one by one, so a client need not work out what belonged to the parent.
    EXPECT_EQ(changes.size(), 1u + 3u + 33u + 1u + 4u);
    for (const auto& change : changes) EXPECT_TRUE(change["deleted"].get<bool>()) << change;
}

TEST_P(TeamChanges, PagesHoldWholeCommitsAndSayWhereTheNextBegins) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    // Five commits of one record each, giving revisions 2 to 6.
    for (int i = 1; i <= 5; ++i) {
        const auto r = push(teamId, ownerToken,
                            json::array({set(i, "glossary", "g_page000" + std::to_string(i),
                                             {{"src", "s"}, {"dst", "d"}, {"note", ""}})}),
                            i);
        ASSERT_EQ(r.data()["rev"], i + 1);
    }
    // The first commit made ten records: a page of three holds all of them.
    const json first = feed(teamId, "?after=0&limit=3", ownerToken).data();
    // A commit is not split even when it exceeds the limit. With `rev` as the only position, a
    // client that got three of the ten records could not ask for the other seven.
    EXPECT_EQ(first["changes"].size(), 10u);
    EXPECT_EQ(first["rev"], 1);
    EXPECT_TRUE(first["more"].get<bool>());

    std::vector<std::string> ids;
    std::int64_t after = 1;
    // The bound ends the loop even if the server kept answering `more`; the checks below would
    // then fail instead of the test hanging.
    for (int pages = 0; pages < 10; ++pages) {
        const json page = feed(teamId, "?after=" + std::to_string(after) + "&limit=2", ownerToken).data();
        for (const auto& change : page["changes"]) ids.push_back(change["id"]);
        after = page["rev"];
        if (!page["more"].get<bool>()) break;
    }
    // Comparing the list in order shows a record that was skipped, sent twice or moved between
    // pages.
    EXPECT_EQ(ids, (std::vector<std::string>{"g_page0001", "g_page0002", "g_page0003", "g_page0004",
                                             "g_page0005"}));
    EXPECT_EQ(after, 6);
    // The limit of 4 is below the ten records of the first commit, so this also sends `snapshot`
    // through an oversized page and on to the next.
    EXPECT_EQ(snapshot(teamId, ownerToken, "&limit=4").at("glossary").size(), 5u);
}

TEST_P(TeamChanges, ARightOrAMembershipTakenAwayCountsAtTheNextWrite) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const auto [memberToken, memberId] = server->registerMember("ming", teamId);
    grant(memberId, {{"qc", true}});
    const std::string qcId = snapshot(teamId, ownerToken).at("qc").begin()->first;
    // Odd ops write `pass` and even ones `fail`. The token stays the same throughout, so rights
    // must be looked up at the write and not fixed at login.
    auto write = [&](int op) {
        return push(teamId, memberToken,
                    json::array({set(op, "qc", qcId, {{"status", op % 2 ? "pass" : "fail"}})}), 1);
    };
    EXPECT_EQ(write(1).data()["results"][0]["status"], "applied");
    grant(memberId, {{"qc", false}});
    EXPECT_EQ(write(2).data()["results"][0]["status"], "forbidden");
    grant(memberId, {{"qc", true}});
    EXPECT_EQ(write(3).data()["results"][0]["status"], "applied");
    ASSERT_TRUE(server->call("DELETE", "/teams/" + teamId + "/members/" + memberId, {}, ownerToken).ok());
    // Without the membership the whole request is refused with 403; a missing right above gave
    // status `forbidden` for the single op.
    EXPECT_EQ(write(4).status, 403);
    EXPECT_EQ(feed(teamId, "?after=0", memberToken).status, 403);
    // An administrator writes every module of every team.
    const auto byAdmin =
        push(teamId, admin, json::array({set(1, "preset", "preset_default", {{"crf", 18}})}), 1);
    // The member has already used op 1 under the same client name in this team, so op numbers are
    // kept apart by user as well as by client.
    EXPECT_EQ(byAdmin.data()["results"][0]["status"], "applied");
}

TEST_P(TeamChanges, AcknowledgedWritesSurviveAKill) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    constexpr int writes = 30;
    for (int i = 0; i < writes; ++i) {
        const auto r = push(teamId, ownerToken,
                            json::array({set(i, "glossary", "g_kill" + std::to_string(1000 + i),
                                             {{"src", std::to_string(i)}, {"dst", "d"}, {"note", ""}})}),
                            i);
        // Each write must be confirmed before the kill, as the promise covers only writes the
        // client was told about.
        ASSERT_EQ(r.data()["results"][0]["status"], "applied") << i;
    }
    // Unlike the restart test, this uses `kill` and not `terminate`, so writes must be stored by
    // the time they are acknowledged and not at shutdown.
    server->kill();
    server = std::make_unique<ServerProcess>(*db);
    const std::string token = server->login("lin", "secret-lin");
    const auto records = snapshot(teamId, token);
    ASSERT_EQ(records.at("glossary").size(), static_cast<size_t>(writes));
    // The last write: i is 29, so the id ends in 1000 + 29.
    EXPECT_EQ(records.at("glossary").at("g_kill1029")["src"], "29");
    // Revision 1 from the team's creation and one for each of the 30 writes, so 31: no commit was
    // lost and none was counted twice.
    EXPECT_EQ(rev(teamId, token), writes + 1);
}

TEST_P(TeamChanges, DeletingATeamDeletesItsRecords) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    // Gives the team an applied op of its own, so the check on `applied_ops` below has something
    // to prove.
    ASSERT_TRUE(
        push(teamId, ownerToken, json::array({set(1, "qc", "qc_gone0001", {{"label", "x"}})}), 1).ok());
    ASSERT_TRUE(server->call("DELETE", "/teams/" + teamId, {}, ownerToken).ok());
    // Asked as the administrator, who may read any team, so the answer is 404 for a missing team
    // and not 403 for a missing membership.
    EXPECT_EQ(feed(teamId, "?after=0", admin).status, 404);
    const std::string where = " WHERE team_id = '" + teamId + "'";  // the id comes from the server
    // Counted in the database itself, because the server answers 404 for this team and could not
    // show rows left behind.
    EXPECT_EQ(db->number("SELECT COUNT(*) FROM team_records" + where), 0);
    EXPECT_EQ(db->number("SELECT COUNT(*) FROM applied_ops" + where), 0);
    // The built-in team keeps its records: the delete is limited to one team, and the zeros above
    // do not come from an empty table.
    EXPECT_GT(db->number("SELECT COUNT(*) FROM team_records WHERE team_id = 't_qelvo'"), 0);
}

TEST_P(TeamChanges, MalformedRequestsAreRefusedWhole) {
    const auto [ownerToken, ownerId] = server->registerManager("lin", "晨曦字幕组");
    const std::string teamId = server->call("GET", "/session", {}, ownerToken).data()["user"]["teamIds"][0];
    const json op = set(1, "qc", "qc_x", {{"label", "x"}});
    // In order: a body that is a list, no client, an empty client, no base, a negative base, ops
    // that are not a list, an op that is text, and an op without a number. The last differs from
    // an op with a bad id, which only gets `invalid`: without a number, its result could not be
    // matched to it.
    const json bodies[] = {
        json::array(),
        {{"base", 1}, {"ops", json::array({op})}},
        {{"client", ""}, {"base", 1}, {"ops", json::array({op})}},
        {{"client", "c"}, {"ops", json::array({op})}},
        {{"client", "c"}, {"base", -1}, {"ops", json::array({op})}},
        {{"client", "c"}, {"base", 1}, {"ops", op}},
        {{"client", "c"}, {"base", 1}, {"ops", json::array({"op"})}},
        {{"client", "c"},
         {"base", 1},
         {"ops", json::array({json{{"kind", "qc"}, {"id", "qc_x"}, {"set", {{"label", "x"}}}}})}},
    };
    for (const auto& body : bodies) {
        const auto r = server->call("POST", "/teams/" + teamId + "/changes", body, ownerToken);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_FALSE(r.msg().empty()) << body;
    }
    // Still the revision of the team's creation, so none of the bodies was applied in part.
    EXPECT_EQ(rev(teamId, ownerToken), 1);
}

QELVO_ON_BOTH_BACKENDS(TeamChanges);

}  // namespace
}  // namespace qelvo::server::testing
