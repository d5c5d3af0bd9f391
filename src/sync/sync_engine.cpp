/*
 * Keeps the followed team's records in step with the server, through one request at a time and a
 * live socket that tells of new revisions. Local changes reach record, which has them diffed into
 * outbox ops; pump then picks a push or a pull, and a successful answer goes through settle, which
 * writes the state without making new ops of it. busy_ and retry_ hold pump back, and generation_
 * makes answers for a former target fall away. A held import must be recorded before the target
 * changes or server records come in.
 */
#include "sync/sync_engine.h"

#include <algorithm>
#include <unordered_map>

#include "auth/records.h"
#include "contract/contract.h"
#include "records/ids.h"
#include "state/patch.h"
#include "state/team_document.h"
#include "sync/first_sync.h"
#include "sync/kinds.h"
#include "sync/live_url.h"
#include "sync/local_changes.h"
#include "sync/outbox.h"

namespace qelvo::sync {

using namespace records;
using Json = nlohmann::json;
namespace field = contract::field;
namespace status = contract::status;

namespace {

// The active project, when a first sync took it away (a sample replaced by
// the server's records), becomes the team's first.
void keepActiveProject(AppState& state, std::string_view teamId) {
    for (const Project& project : state.projects)
        if (project.id == state.activeProjectId) return;
    for (const Project& project : state.projects)
        if (project.teamId == teamId) {
            state.activeProjectId = project.id;
            return;
        }
}

// New lines keep the order their ops give them, so that the next new line
// is placed after them.
void keepLineOrders(AppState& state, std::string_view teamId, const std::vector<Change>& changes) {
    // The keys are views into the ids in `changes`, so this must run before the changes are moved
    // into the outbox.
    std::unordered_map<std::string_view, double> orders;
    for (const Change& change : changes)
        if (auto order = change.set.find(field::order);
            change.kind == contract::kind::line && order != change.set.end() && order->is_number())
            orders.emplace(change.id, order->get<double>());
    const SubtitleDoc* doc = state::teamDocument(state, teamId);
    if (orders.empty() || !doc) return;
    SubtitleDoc next = *doc;
    for (std::size_t i = 0; i < next.events.size(); ++i)
        if (auto it = orders.find(next.events[i].id);
            it != orders.end() && next.events[i].order != it->second)
            next.events.update(i, [&](SubtitleEvent& line) { line.order = it->second; });
    state.subtitles = state::withTeamDocument(state.subtitles, std::move(next));
}

// An import: the new document's lines and segments make thousands of ops,
// made a moment later so that the frame showing the document comes first.
bool replacesTeamDocument(const AppState& before, const AppState& next, std::string_view teamId) {
    const SubtitleDoc* old = state::teamDocument(before, teamId);
    const SubtitleDoc* now = state::teamDocument(next, teamId);
    // A first document counts as well; an edit under the same id or a removal does not.
    return now && now != old && (!old || old->id != now->id);
}

const TeamSync* findTeam(const AppState& state, std::string_view teamId) {
    for (const TeamSync& team : state.teamSync)
        if (team.id == teamId) return &team;
    return nullptr;
}

void putTeam(AppState& state, TeamSync team) {
    for (std::size_t i = 0; i < state.teamSync.size(); ++i)
        if (state.teamSync[i].id == team.id) return state.teamSync.set(i, std::move(team));
    state.teamSync.push_back(std::move(team));
}

Json opJson(const SyncOp& op) {
    Json out = {{field::op, op.op}, {field::kind, op.kind}, {field::id, op.id}};
    if (op.remove)
        out[field::deleteRecord] = true;
    else
        out[field::set] = Json::parse(op.set);
    return out;
}

std::string teamPath(const std::string& teamId) {
    return std::string(contract::path::teams) + "/" + auth::pathSegment(teamId) + contract::path::changes;
}

// The text of a refusal: the module named for "forbidden".
std::string refusalText(const std::string& statusName, const std::string& kind) {
    if (statusName == status::forbidden) {
        const Kind* k = findKind(kind);
        return "没有「" + std::string(auth::moduleLabel(k ? k->module : "")) + "」的编辑权限，改动已撤回";
    }
    return "改动无效，已撤回";
}

}  // namespace

SyncEngine::SyncEngine(state::Store& store, platform::Dispatcher& ui, OpenLiveSocket openLive, Hooks hooks,
                       SyncOptions options)
    : store_(store),
      ui_(ui),
      openLive_(std::move(openLive)),
      hooks_(std::move(hooks)),
      options_(options),
      retryDelay_(options.firstRetry) {
    store_.setRecorder([this](const AppState& before, AppState& next) { return record(before, next); });
}

SyncEngine::~SyncEngine() {
    // Runs while the recorder is still set, since a held import becomes ops only through it.
    // sendSoon_ is cancelled afterwards because this recording may have started it.
    recordHeld();
    store_.setRecorder({});
    if (recordSoon_) ui_.cancel(*recordSoon_);
    if (retry_) ui_.cancel(*retry_);
    if (sendingShown_) ui_.cancel(*sendingShown_);
    if (sendSoon_) ui_.cancel(*sendSoon_);
}

// Null when there is no target or the team has had no first sync yet. The pointer leads into the
// store's state, so fetch it again after the store changes.
const TeamSync* SyncEngine::team() const {
    return target_ ? findTeam(store_.state(), target_->teamId) : nullptr;
}

void SyncEngine::follow(std::optional<SyncTarget> target) {
    if (target == target_) return;
    // Comes first because addOps files the held changes under the target still in place.
    recordHeld();
    // From here on, callbacks carrying the old number return without effect, so an answer for the
    // former team cannot be settled into the new one.
    ++generation_;
    socket_.reset();
    if (retry_) ui_.cancel(*retry_);
    retry_.reset();
    if (sendingShown_) ui_.cancel(*sendingShown_);
    sendingShown_.reset();
    sendingDue_ = false;
    if (!target || !target_ || target->baseUrl != target_->baseUrl) api_.reset();
    target_ = std::move(target);
    busy_ = false;
    inFlight_ = 0;
    pullWanted_ = true;
    noticed_ = 0;
    offline_ = false;
    retryDelay_ = options_.firstRetry;
    reported_.clear();
    if (target_ && !api_) api_ = std::make_unique<auth::ApiClient>(ui_, target_->baseUrl);
    connect();
    pump();
}

bool SyncEngine::record(const AppState& before, AppState& next) {
    // Both flags are read and cleared in one go, so they mark a single store change. Left set,
    // asServer_ would swallow the next local edit.
    const bool due = std::exchange(recordDue_, false);
    if (std::exchange(asServer_, false) || !target_) return true;
    // Further edits during the hold make no ops yet: the later diff starts at the held state and
    // covers them too.
    if (!due && held_) return false;
    if (!due && replacesTeamDocument(before, next, target_->teamId)) {
        held_ = before;
        recordSoon_ = ui_.startTimer(options_.sendAfter, guard_.guarded([this] {
            recordSoon_.reset();
            recordHeld();
        }));
        return false;
    }
    std::optional<AppState> held = std::exchange(held_, std::nullopt);
    addOps(held ? *held : before, next);
    return true;
}

// Passes an empty patch through the store so that the recorder runs with recordDue_ set, which
// gets past the hold and diffs from held_.
void SyncEngine::recordHeld() {
    if (!held_) return;
    if (recordSoon_) ui_.cancel(*recordSoon_);
    recordSoon_.reset();
    store_.set([this](const AppState&) {
        recordDue_ = true;
        return state::StatePatch{};
    });
}

void SyncEngine::addOps(const AppState& before, AppState& next) {
    // A team not synced yet: its first sync takes what is there then.
    const TeamSync* was = findTeam(before, target_->teamId);
    const TeamSync* now = findTeam(next, target_->teamId);
    if (!was || !now) return;
    std::vector<Change> changes = localChanges(before, next, target_->teamId);
    if (changes.empty()) return;
    // Must come before the move below, as it reads `changes`. It alters the subtitles of `next`
    // but not its teamSync, so `now` stays valid.
    keepLineOrders(next, target_->teamId, changes);
    TeamSync team = *now;
    // inFlight_ counts the ops at the front that are already sent. A change merged into one of
    // those would be dropped when the answer confirms it.
    addToOutbox(team, std::move(changes), inFlight_);
    putTeam(next, std::move(team));
    // Sent a frame later: the request, the server's commit and the save of
    // its answer would otherwise take the cores while the page paints the
    // change.
    if (!sendSoon_)
        sendSoon_ = ui_.startTimer(options_.sendAfter, guard_.guarded([this] {
            sendSoon_.reset();
            pump();
        }));
}

void SyncEngine::applyAsServer(std::function<void(AppState&)> change) {
    // Local changes waiting for their ops are diffed before the server's come in.
    recordHeld();
    store_.set([this, change = std::move(change)](const AppState& current) {
        AppState next = current;
        change(next);
        // Set after recordHeld, whose own pass through the recorder would otherwise use up the
        // flag and lose the held ops.
        asServer_ = true;
        return state::wholeState(std::move(next));
    });
}

void SyncEngine::connect() {
    if (!target_ || socket_ || !openLive_) return;
    const std::uint64_t generation = generation_;
    LiveSocketHandlers handlers;
    handlers.opened = guard_.guarded([this, generation] {
        if (generation != generation_) return;
        offline_ = false;
        retryDelay_ = options_.firstRetry;
        // Notices sent while no socket was open were missed; a pull makes up for them.
        pullWanted_ = true;
        pump();
    });
    handlers.notice = guard_.guarded([this, generation](std::int64_t rev) {
        if (generation != generation_) return;
        // Not a pull of its own: the answer to our own push may still bring
        // the team to this revision (then there is nothing to pull).
        noticed_ = std::max(noticed_, rev);
        pump();
    });
    handlers.closed = guard_.guarded([this, generation](int statusCode) {
        if (generation != generation_) return;
        // Not inside the socket's own call: it goes on the next turn.
        ui_.post(guard_.guarded([this, generation, statusCode] {
            // Checked again because follow may have run since the close, and socket_ would then
            // belong to the new target.
            if (generation != generation_) return;
            socket_.reset();
            if (statusCode == 401) {
                if (hooks_.unauthorized) hooks_.unauthorized();
                return;
            }
            if (statusCode == 403 || statusCode == 404) return;  // not this account's team (any more)
            retryLater();
        }));
    });
    const auto url = liveSocketUrl(target_->baseUrl, target_->teamId);
    if (url) socket_ = openLive_(*url, target_->token, std::move(handlers));
}

void SyncEngine::pump() {
    // One request at a time keeps the ops in order and lets inFlight_ describe a single batch.
    if (!target_ || busy_ || retry_) {
        showStatus();
        return;
    }
    const TeamSync* t = team();
    // A notice of revision 12 with the team at 11 means behind; once our own push has brought the
    // team to 12, it no longer does.
    const bool behind = pullWanted_ || (t && noticed_ > t->rev);
    // Without a team entry a pull comes first, as it makes the first sync. When both a push and a
    // pull are due they take turns: push sets pullNext_ and pull clears it, so a long outbox
    // cannot hold off the server's changes, nor many pages the ops.
    if (!t || (behind && (t->outbox.empty() || pullNext_)))
        pull();
    else if (!t->outbox.empty())
        push();
    showStatus();
}

void SyncEngine::push() {
    const TeamSync* t = team();
    // pump calls this with a nonempty outbox, which front() below relies on. The batch shares one
    // base revision, so the first op's `base` fits the whole request.
    const std::size_t count = nextBatch(t->outbox, options_.batchLimit);
    Json ops = Json::array();
    for (std::size_t i = 0; i < count; ++i) ops.push_back(opJson(t->outbox[i]));
    busy_ = true;
    inFlight_ = count;
    pullNext_ = true;
    const std::uint64_t generation = generation_;
    api_->apiRequest({auth::Method::Post, teamPath(target_->teamId), target_->token,
                      Json{{field::client, t->client},
                           {field::ops, std::move(ops)},
                           {field::base, t->outbox.front().base}}},
                     guard_.guarded([this, generation, count](auth::ApiOutcome outcome) {
                         if (generation == generation_) pushed(count, outcome);
                     }));
}

void SyncEngine::pull() {
    const TeamSync* t = team();
    busy_ = true;
    // Cleared before sending, so that a wish for another pull arising during the request outlives
    // the answer.
    pullWanted_ = false;
    pullNext_ = false;
    const std::uint64_t generation = generation_;
    const std::string path = teamPath(target_->teamId) + "?" + contract::query::after + "=" +
                             std::to_string(t ? t->rev : 0) + "&" + contract::query::limit + "=" +
                             std::to_string(options_.pageLimit);
    api_->apiRequest({auth::Method::Get, path, target_->token, std::nullopt},
                     guard_.guarded([this, generation](auth::ApiOutcome outcome) {
                         if (generation == generation_) pulled(outcome);
                     }));
}

void SyncEngine::failed(const auth::ApiOutcome& outcome) {
    // The ops stay in the outbox, so a failed push loses nothing.
    busy_ = false;
    inFlight_ = 0;
    const long code = outcome.error.status;
    if (code == 401) {
        if (hooks_.unauthorized) hooks_.unauthorized();
        return;
    }
    if (code == 403 || code == 404) {
        showStatus();
        return;  // not this account's team (any more): nothing to send it
    }
    pullWanted_ = true;
    retryLater();
}

// Starts no second timer while one waits, and doubles the delay up to lastRetry: from 1 s with a
// cap of 5 s, the waits are 1, 2, 4, 5. A successful answer, an opened socket or a new target sets
// it back.
void SyncEngine::retryLater() {
    offline_ = true;
    if (!retry_)
        retry_ = ui_.startTimer(retryDelay_, guard_.guarded([this] {
            retry_.reset();
            connect();
            pump();
        }));
    retryDelay_ = std::min(retryDelay_ * 2, options_.lastRetry);
    showStatus();
}

void SyncEngine::pulled(const auth::ApiOutcome& outcome) {
    if (!outcome.ok) return failed(outcome);
    busy_ = false;
    offline_ = false;
    retryDelay_ = options_.firstRetry;
    const Json& data = outcome.data;
    const std::int64_t rev = data.value(field::rev, std::int64_t{0});
    std::vector<RemoteRecord> records = remoteRecords(data.value(field::changes, Json::array()));
    if (data.value(field::more, false)) pullWanted_ = true;
    // The server's own first records carry no writer.
    const Json& changes = data.value(field::changes, Json::array());
    // An empty last page counts as untouched too, since all_of holds when there are no elements.
    const bool untouched = !data.value(field::more, false) &&
                           std::all_of(changes.begin(), changes.end(), [](const Json& change) {
                               return change.is_object() && change.value(field::by, std::string()).empty();
                           });
    settle({}, 0, rev, records, !team(), untouched);
    pump();
}

void SyncEngine::pushed(std::size_t count, const auth::ApiOutcome& outcome) {
    // 413 means the request was too large, so the batch limit is halved without a retry delay, say
    // 100, 50, 25, down to 1, and stays lower for later pushes. At 1 there is nothing left to
    // split and it counts as a failure.
    if (!outcome.ok && outcome.error.status == 413 && options_.batchLimit > 1) {
        busy_ = false;
        inFlight_ = 0;
        options_.batchLimit = std::max<std::size_t>(1, options_.batchLimit / 2);
        return pump();
    }
    if (!outcome.ok) return failed(outcome);
    busy_ = false;
    inFlight_ = 0;
    offline_ = false;
    retryDelay_ = options_.firstRetry;
    const TeamSync* t = team();
    const Json results = outcome.data.value(field::results, Json::array());
    if (!t || !results.is_array()) return pump();
    // Results match ops by position; clamping to the shortest count keeps ops without a result in
    // the outbox.
    count = std::min({count, results.size(), t->outbox.size()});
    std::vector<RemoteRecord> reverts;
    bool applied = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SyncOp& op = t->outbox[i];
        const Json& result = results[i];
        const std::string statusName = result.value(field::status, std::string());
        if (statusName == status::forbidden || statusName == status::invalid) {
            auto record = result.find(field::record);
            std::vector<RemoteRecord> back =
                record != result.end() ? remoteRecords(Json::array({*record})) : std::vector<RemoteRecord>{};
            // A removal of a record the server never had ends as wanted.
            if (back.empty() && op.remove) continue;
            // A refusal without a record is put back as a deletion, so a record added here
            // disappears again.
            if (back.empty()) back.push_back({op.kind, op.id, true});
            reverts.insert(reverts.end(), back.begin(), back.end());
            const std::string text = refusalText(statusName, op.kind);
            // The text itself is the key, so a batch of refusals for one module gives one notice.
            // settle clears the set once the outbox is empty.
            if (reported_.insert(text).second && hooks_.notice) hooks_.notice({text, true, {}});
            continue;
        }
        applied = applied || statusName == status::applied;
        auto overwrote = result.find(field::overwrote);
        if (overwrote == result.end() || !overwrote->is_object()) continue;
        for (const auto& [name, was] : overwrote->items()) {
            const std::string by = was.value(field::by, std::string());
            const std::string who = hooks_.nameOf ? hooks_.nameOf(by) : by;
            if (!hooks_.notice) continue;
            // The action copies what it needs, because `op` refers to an outbox that settle is
            // about to replace.
            hooks_.notice({"你覆盖了 " + who + " 刚才的修改", false,
                           guard_.guarded([this, kind = op.kind, id = op.id, name = name,
                                           value = was.value(field::value, Json())] {
                               restoreField(kind, id, name, value);
                           })});
        }
    }
    // Only this commit since the last pull: nothing to pull for it.
    const std::int64_t committed = outcome.data.value(field::rev, std::int64_t{0});
    // With the team at 41 and the commit at 42, nothing lies between, so the revision advances
    // without a pull. A commit at 44 leaves 42 and 43 unseen, so the revision stays and a pull
    // follows.
    const bool onlyOurs = applied && reverts.empty() && committed == t->rev + 1;
    settle(reverts, count, onlyOurs ? std::optional(committed) : std::nullopt, {}, false, false);
    if (!onlyOurs) pullWanted_ = true;
    pump();
}

void SyncEngine::settle(const std::vector<RemoteRecord>& reverts, std::size_t confirmed,
                        std::optional<std::int64_t> rev, const std::vector<RemoteRecord>& pulled, bool first,
                        bool untouched) {
    const std::string teamId = target_->teamId;
    // Works from the state passed in and not from an earlier team(), as applyAsServer may first
    // record a held import and so lengthen the outbox.
    applyAsServer([=, this](AppState& state) mutable {
        const TeamSync* found = findTeam(state, teamId);
        TeamSync team = found ? *found : TeamSync{teamId, newId("c")};
        bool replaced = false;
        if (first && !found) {
            // The first page tells whether the server holds the team's work.
            FirstSync sync = firstSync(state, teamId, pulled, untouched);
            replaced = sync.replaced;
            applyRemote(state, teamId, sync.dropped, {});
            addToOutbox(team, std::move(sync.upload), 0);
        }
        confirmed = std::min(confirmed, team.outbox.size());
        // Answered ops leave before pendingOf is asked. If they stayed, the fields of a refused op
        // would still count as waiting and its revert would not show.
        team.outbox.erase(team.outbox.begin(), team.outbox.begin() + static_cast<std::ptrdiff_t>(confirmed));
        std::set<RecordKey> about = recordKeys(reverts);
        about.merge(recordKeys(pulled));
        const Pending pending = pendingOf(team.outbox, about);
        applyRemote(state, teamId, reverts, pending);
        if (!replaced) applyRemote(state, teamId, pulled, pending);
        if (first) keepActiveProject(state, teamId);
        // Taking the larger value keeps the revision from going back when an answer carries a
        // lower one, or none (read as 0 in pulled).
        if (rev) team.rev = std::max(team.rev, *rev);
        if (team.outbox.empty()) reported_.clear();
        putTeam(state, std::move(team));
    });
}

void SyncEngine::restoreField(const std::string& kind, const std::string& id, const std::string& name,
                              const Json& value) {
    if (!target_) return;
    const std::string teamId = target_->teamId;
    // A local change like any other: the recorder makes its op.
    store_.set([kind, id, name, value, teamId](const AppState& current) {
        AppState next = current;
        RemoteRecord record{kind, id, false, Json{{name, value}}};
        // applyLines skips a line whose documentId is not the document's, so this one-field record
        // needs the link added.
        if (kind == contract::kind::line)
            if (const SubtitleDoc* doc = state::teamDocument(current, teamId))
                record.fields[field::documentId] = doc->id;
        // The empty Pending lets the old value through even when an op for this field is still
        // waiting.
        applyRemote(next, teamId, {record}, {});
        return state::wholeState(std::move(next));
    });
}

void SyncEngine::showStatus() {
    if (!target_) return board_.set({});
    const TeamSync* t = team();
    const std::size_t pending = t ? t->outbox.size() : 0;
    // With nothing to send, or while offline, the delayed count is called off, and the next wait
    // starts from the beginning.
    if (pending == 0 || offline_) {
        if (sendingShown_) ui_.cancel(*sendingShown_);
        sendingShown_.reset();
        sendingDue_ = false;
    }
    if (offline_) return board_.set({SyncStatus::Kind::Offline, pending});
    if (pending == 0) return board_.set({SyncStatus::Kind::Synced, 0});
    // Ops the server confirms at once leave "已同步" as it is: typing would
    // otherwise repaint the footer twice per keystroke, which cost more than
    // the keystroke itself. Coming back online, the count shows at once.
    if (sendingDue_ || board_.status().kind != SyncStatus::Kind::Synced)
        return board_.set({SyncStatus::Kind::Sending, pending});
    // One timer serves the whole wait. If the outbox empties before it fires, the block above
    // cancels it and the status stays Synced; otherwise sendingDue_ lets the count show.
    if (!sendingShown_)
        sendingShown_ = ui_.startTimer(options_.sendingShownAfter, guard_.guarded([this] {
            sendingShown_.reset();
            sendingDue_ = true;
            showStatus();
        }));
}

}  // namespace qelvo::sync
