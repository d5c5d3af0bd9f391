/*
 * Keeps the session (signed in, guest or signed out) in step with the server, the credential
 * storage and a sealed copy for offline use. Startup and changes of token or guest mode lead to
 * restore, which confirms the token and then fetches teams and users through loadDirectory; login
 * and registration reach the same load through signIn. setToken and setGuest raise generation_
 * when their value changes, and the slow steps of a restore, refresh or directory load compare the
 * number they captured before they touch the session. When the server cannot confirm the token,
 * the sealed copy stands in and a timer retries.
 */
#include "auth_provider.h"

#include "contract/contract.h"
#include "directory.h"
#include "kept_session.h"
#include "lib/text/trim.h"
#include "records_json.h"
#include "state/device_key.h"

#include <algorithm>

namespace qelvo::auth {

namespace field = contract::field;
namespace path = contract::path;

using nlohmann::json;

namespace {

// An error may come without a text; the caller's fallback then names the operation that failed.
std::string messageOr(const ApiError& error, const char* fallback) {
    return error.message.empty() ? fallback : error.message;
}

}  // namespace

AuthProvider::AuthProvider(platform::Dispatcher& ui, ApiClient& api, state::CredentialStorage& credentials,
                           platform::KeyValueStorage& storage, std::int64_t startedAt)
    : ui_(ui), api_(api), credentials_(credentials), storage_(storage), startedAt_(startedAt) {
    // A guest needs no token, so the credential lookup is skipped and the built-in records are in
    // place when the constructor returns.
    session_.isGuest = storage_.read(guestKey) == "1";
    if (session_.isGuest) {
        restore();
        return;
    }
    // The callback sets token_ directly: setToken would write the value just read back to the
    // storage and schedule a second restore.
    credentials_.lookup(tokenKey, guarded([this, generation = generation_](state::CredentialLookup found) {
                            // A sign-in or guest entry made meanwhile decides instead.
                            if (generation != generation_) return;
                            // An unavailable storage says nothing about the token: nobody is
                            // signed in for this run, and the stored token is left alone.
                            if (found.kind == state::CredentialLookup::Kind::Found && !found.value.empty())
                                token_ = found.value;
                            restore();
                        }));
}

// Cancels a pending retry, so that no timer of this object stays with the dispatcher.
AuthProvider::~AuthProvider() { stopRetries(); }

void AuthProvider::notify() { observers_.notify(); }

// Queues the result rather than calling done in place, so that an immediate refusal reaches the
// caller the way a server answer does, after its own call has returned.
void AuthProvider::answer(Done done, AuthResult result) {
    ui_.post(guarded([done = std::move(done), result = std::move(result)] { done(result); }));
}

// Replaces the held and the stored token; an empty text counts as no token. The storage is written
// even when the value is the same, but only a real change makes the loads in flight stale and
// schedules a restore.
void AuthProvider::setToken(std::optional<std::string> token) {
    if (token && token->empty()) token.reset();
    const bool changed = token != token_;
    token_ = std::move(token);
    const auto ignore = [](state::CredentialWrite) {};  // a failed write is not the user's concern
    if (token_)
        credentials_.store(tokenKey, *token_, ignore);
    else
        credentials_.remove(tokenKey, ignore);
    if (changed) {
        ++generation_;
        stopRetries();
        scheduleRestore();
    }
}

// Stores the choice for the next start, then switches the running session if the mode differs.
// Calling it with the current mode, as signIn does for someone who is no guest, leaves generation_
// and the loads in flight alone.
void AuthProvider::setGuest(bool on) {
    if (on)
        storage_.write(guestKey, "1");
    else
        storage_.remove(guestKey);
    if (on == session_.isGuest) return;
    session_.isGuest = on;
    ++generation_;
    stopRetries();
    scheduleRestore();
}

// Forgets the account in memory and in both storages. Dropping a held token raises generation_, so
// a keepSession still waiting for the device key cannot write the copy back after it is removed
// here.
void AuthProvider::clearSession() {
    setToken(std::nullopt);
    storage_.remove(keptSessionKey);
    session_.current.reset();
    session_.users.clear();
    session_.teams.clear();
    session_.offline = false;
}

// Also puts the pause back to its start, since the failures counted so far belong to the previous
// token or mode.
void AuthProvider::stopRetries() {
    if (retryTimer_) ui_.cancel(*retryTimer_);
    retryTimer_.reset();
    retryDelay_ = firstRetry;
}

// Kept only under a readable device key: without one the work state is not
// saved either, and the account alone is no use offline.
void AuthProvider::keepSession() {
    if (session_.isGuest || !token_ || !session_.current) return;
    // The records are copied now, because the session may have changed by the time the key lookup
    // answers.
    KeptSession kept{*session_.current, session_.users, session_.teams};
    credentials_.lookup(
        state::deviceKeyName,
        guarded([this, generation = generation_, kept = std::move(kept)](state::CredentialLookup found) {
            auto key = found.kind == state::CredentialLookup::Kind::Found ? state::parseDeviceKey(found.value)
                                                                          : std::nullopt;
            // Wiped before the early return, so that a text that does not parse as a key is
            // cleared too.
            state::wipeText(found.value);
            if (!key) return;
            // A sign-out meanwhile removed what was kept: nothing comes back.
            auto sealed = generation == generation_ ? sealKeptSession(kept, *key) : std::nullopt;
            // Reached whether or not something was sealed, so a stale generation leaves no key in
            // memory here either.
            state::wipeKey(*key);
            if (sealed) storage_.write(keptSessionKey, *sealed);
        }));
}

// The server did not confirm the session but did not refuse it either (no
// answer, a server error): the kept account works offline meanwhile, and the
// restore is tried again after a pause that doubles each time.
void AuthProvider::restoreFailed(std::uint64_t generation) {
    // The timer takes the pause from before the doubling: if firstRetry is d, the pauses run d,
    // 2d, 4d and so on, capped at lastRetry.
    retryTimer_ = ui_.startTimer(retryDelay_, guarded([this, generation] {
                                     // Forgotten first, so that a later stopRetries does not
                                     // cancel a timer that has already fired.
                                     retryTimer_.reset();
                                     if (generation == generation_) restore();
                                 }));
    retryDelay_ = std::min(retryDelay_ * 2, lastRetry);
    // A user already in the session stays, be it from an earlier confirmation or from the kept
    // copy; the copy is opened only when there is none.
    if (session_.current) {
        session_.loading = false;
        notify();
        return;
    }
    openKept(generation);
}

// Shows the kept account if the device key can be read and the copy opens with it. Otherwise no
// user is set, but loading still ends, so the UI does not wait for the next retry.
void AuthProvider::openKept(std::uint64_t generation) {
    credentials_.lookup(state::deviceKeyName, guarded([this, generation](state::CredentialLookup found) {
                            if (generation != generation_) return;
                            std::optional<KeptSession> kept;
                            auto key = found.kind == state::CredentialLookup::Kind::Found
                                           ? state::parseDeviceKey(found.value)
                                           : std::nullopt;
                            state::wipeText(found.value);
                            if (key) {
                                if (auto sealed = storage_.read(keptSessionKey))
                                    kept = openKeptSession(*sealed, *key);
                                state::wipeKey(*key);
                            }
                            // A restore that got through meanwhile decides instead.
                            if (kept && !session_.current) {
                                session_.current = std::move(kept->user);
                                session_.users = std::move(kept->users);
                                session_.teams = std::move(kept->teams);
                                // Stays set until restore, signIn or refresh gets a user from the
                                // server, or clearSession runs.
                                session_.offline = true;
                            }
                            session_.loading = false;
                            notify();
                        }));
}

void AuthProvider::applyGuestRecords() {
    session_.users = {guestUser(), localAdminUser()};
    session_.teams = {builtInTeam(startedAt_)};
    session_.current = guestUser();
}

// Several changes made by one operation start one restore.
void AuthProvider::scheduleRestore() {
    // When a guest signs in, setGuest and setToken both come here; the second call finds the flag
    // set, and one restore sees the final state of both.
    if (restoreScheduled_) return;
    restoreScheduled_ = true;
    ui_.post(guarded([this] {
        // Cleared before the call, so that a change made while restore runs can schedule the next
        // one.
        restoreScheduled_ = false;
        restore();
    }));
}

// Brings the session in line with the guest flag and token. Guest mode wins over a token, and
// without either just loading ends and the current user is left as it is. With a token the server
// is asked who holds it.
void AuthProvider::restore() {
    if (session_.isGuest) {
        applyGuestRecords();
        session_.loading = false;
        notify();
        return;
    }
    if (!token_) {
        session_.loading = false;
        notify();
        return;
    }
    // Token and generation are taken together, so the directory is later requested with the very
    // token that was confirmed here.
    const std::string token = *token_;
    const auto generation = generation_;
    api_.apiRequest({Method::Get, path::session, token, std::nullopt},
                    guarded([this, token, generation](ApiOutcome outcome) {
                        if (generation != generation_) return;  // a newer restore owns the outcome
                        // Only a 401 ends the session. Status 0 (no answer) or 503 says nothing
                        // about the token, so it is kept and tried again.
                        if (!outcome.ok && outcome.error.status != 401) {
                            restoreFailed(generation);
                            return;
                        }
                        if (!outcome.ok) {
                            // Dropping the token schedules one more restore, which finds no token
                            // and merely notifies.
                            clearSession();
                            session_.loading = false;
                            notify();
                            return;
                        }
                        // The user is shown with the directory, as after a sign-in.
                        User user = userFromJson(member(outcome.data, field::user));
                        const bool isAdmin = user.isAdmin;
                        loadDirectory(
                            token, isAdmin, generation,
                            [this, generation, user = std::move(user)](std::optional<ApiError> error) {
                                if (generation != generation_) return;
                                // Reached after a failed directory load as well: the user is
                                // confirmed, and the lists stay as they were.
                                session_.current = user;
                                session_.offline = false;
                                session_.loading = false;
                                retryDelay_ = firstRetry;
                                notify();
                                // After a failed load the lists may be older than the user, so the
                                // copy kept earlier is not overwritten.
                                if (!error) keepSession();
                            });
                    }));
}

// The directory is applied only while the token it was loaded with is still
// the held one: a load that ends after a sign-out must not bring the
// signed-out user's directory back.
void AuthProvider::loadDirectory(const std::string& token, bool isAdmin, std::uint64_t generation,
                                 DirectoryDone done) {
    api_.apiRequest(
        {Method::Get, path::teams, token, std::nullopt},
        guarded([this, token, isAdmin, generation, done = std::move(done)](ApiOutcome teamsOutcome) {
            // Without the teams nothing is applied; the error is passed on and the lists in the
            // session remain.
            if (!teamsOutcome.ok) {
                done(teamsOutcome.error);
                return;
            }
            // Calls done even when the generation has moved on, so that the caller can still
            // answer whoever waits; it must compare the generation itself before using the
            // session.
            auto apply = [this, generation, done](std::vector<Team> teams, std::vector<User> users) {
                if (generation == generation_) {
                    session_.teams = std::move(teams);
                    session_.users = std::move(users);
                    notify();
                }
                done(std::nullopt);
            };
            auto teams = teamsFromJson(teamsOutcome.data);
            auto users = directoryFromTeams(teamsOutcome.data);
            // The account list is requested for administrators only. Others get the users found in
            // the teams, and a stale load is spared the second request.
            if (!isAdmin || generation != generation_) {
                apply(std::move(teams), std::move(users));
                return;
            }
            api_.apiRequest({Method::Get, path::users, token, std::nullopt},
                            guarded([apply, teams = std::move(teams),
                                     users = std::move(users)](ApiOutcome usersOutcome) mutable {
                                // Without the account list the entries built from the teams stand.
                                if (usersOutcome.ok) mergeAccounts(users, usersOutcome.data);
                                apply(std::move(teams), std::move(users));
                            }));
        }));
}

// Takes over the user and token of a login or registration answer. Guest mode and token are set
// before generation_ is read for the load; a number read earlier would be stale at once and the
// directory would be dropped.
void AuthProvider::signIn(const json& data, const char* fallback, Done done) {
    setGuest(false);
    User user = userFromJson(member(data, field::user));
    setToken(textOf(member(data, field::token)));
    // An answer without a token still counts as a success: the user is shown, but no directory is
    // loaded and nothing is kept for offline use.
    if (!token_) {
        session_.current = std::move(user);
        notify();
        answer(std::move(done), {true, {}, {}});
        return;
    }
    // The user is shown once the directory is in: before it a signed-in user
    // has no team, and the frame would put its no-team guide in place of the
    // view for a moment, discarding what the view held.
    const bool isAdmin = user.isAdmin;
    loadDirectory(*token_, isAdmin, generation_,
                  [this, user = std::move(user), generation = generation_, fallback,
                   done = std::move(done)](std::optional<ApiError> error) {
                      // The server accepted the sign-in: token and user stay even when the load failed.
                      if (generation == generation_) {
                          // Skipped if the user signed out or changed mode during the load; the
                          // answer below is sent all the same.
                          session_.current = user;
                          session_.offline = false;
                          notify();
                          if (!error) keepSession();
                      }
                      // A failed directory load is reported as an error although the user is
                      // signed in by now.
                      answer(done, error ? AuthResult{false, messageOr(*error, fallback), {}}
                                         : AuthResult{true, {}, {}});
                  });
}

void AuthProvider::login(const std::string& username, const std::string& password, Done done) {
    // The username is trimmed, but the password goes out exactly as typed, since spaces may belong
    // to it.
    json body = {{field::username, std::string(text::trim(username))}, {field::password, password}};
    api_.apiRequest({Method::Post, path::login, std::nullopt, std::move(body)},
                    guarded([this, done = std::move(done)](ApiOutcome outcome) {
                        if (!outcome.ok) {
                            done({false, messageOr(outcome.error, "登录失败"), {}});
                            return;
                        }
                        signIn(outcome.data, "登录失败", done);
                    }));
}

void AuthProvider::registerAccount(const RegisterForm& form, Done done) {
    // All six keys are in the body in every case; an absent group id or name is sent as an empty
    // text.
    json body = {{field::username, std::string(text::trim(form.username))},
                 {field::password, form.password},
                 {field::displayName, std::string(text::trim(form.displayName))},
                 {field::identity, form.identity},
                 {field::groupId, form.groupId.value_or("")},
                 {field::groupName, form.groupName.value_or("")}};
    api_.apiRequest({Method::Post, path::registerAccount, std::nullopt, std::move(body)},
                    guarded([this, done = std::move(done)](ApiOutcome outcome) {
                        if (!outcome.ok) {
                            done({false, messageOr(outcome.error, "注册失败"), {}});
                            return;
                        }
                        signIn(outcome.data, "注册失败", done);
                    }));
}

// clearSession comes first because it empties the lists that applyGuestRecords fills. The records
// are applied at once, so the guest need not wait for the scheduled restore, which sets the same
// ones again.
void AuthProvider::loginGuest() {
    clearSession();
    setGuest(true);
    applyGuestRecords();
    session_.loading = false;
    notify();
}

void AuthProvider::logout() {
    // Must precede clearSession, which drops the token the request needs. Nobody waits for the
    // outcome: the local sign-out goes ahead even if the server cannot be reached.
    if (token_) api_.apiRequest({Method::Post, path::logout, token_, std::nullopt}, [](ApiOutcome) {});
    clearSession();
    setGuest(false);
    notify();
}

// Sent without a token, so it works before anyone has signed in. The callback receives either the
// error or the list.
void AuthProvider::fetchGroups(GroupsDone done) {
    api_.apiRequest({Method::Get, path::groups, std::nullopt, std::nullopt},
                    guarded([done = std::move(done)](ApiOutcome outcome) {
                        if (!outcome.ok) {
                            done(outcome.error);
                            return;
                        }
                        std::vector<GroupSummary> groups;
                        for (const auto& entry : listOf(outcome.data)) groups.push_back(groupFromJson(entry));
                        done(std::move(groups));
                    }));
}

// Reloads user and directory for the held token. It reports no success or failure: done runs at
// the end of each path, and a failed session request, even a 401, leaves the session as it was.
void AuthProvider::refresh(std::function<void()> done) {
    auto finish = [this, done = std::move(done)] {
        // The callback may be empty; a given one is queued, so it does not run inside refresh even
        // when there is nothing to load.
        if (done) ui_.post(guarded(done));
    };
    if (!token_ || session_.isGuest) {
        finish();
        return;
    }
    const std::string token = *token_;
    const auto generation = generation_;
    api_.apiRequest({Method::Get, path::session, token, std::nullopt},
                    guarded([this, token, generation, finish](ApiOutcome outcome) {
                        if (!outcome.ok || generation != generation_) {
                            finish();
                            return;
                        }
                        // Unlike restore, the user is replaced before the directory arrives, as
                        // the lists already in the session remain in use meanwhile.
                        session_.current = userFromJson(member(outcome.data, field::user));
                        session_.offline = false;
                        notify();
                        loadDirectory(token, session_.current->isAdmin, generation,
                                      [this, generation, finish](std::optional<ApiError> error) {
                                          // The kept copy is renewed only from a complete load
                                          // that still belongs to this token and mode.
                                          if (!error && generation == generation_) keepSession();
                                          finish();
                                      });
                    }));
}

}  // namespace qelvo::auth
