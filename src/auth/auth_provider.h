#pragma once
// The session holder: the token, the guest flag, the signed-in user and the
// directory of users and teams this user may see. It restores the session at
// start, signs users in and out, carries out the account and team operations
// against the collaboration server, and answers the permission queries.
//
// UI thread only. Requests are asynchronous; their results are applied in
// the order they arrive, and every `done` runs later on the UI thread, never
// inside the call. Observers are told after every change.
//
// The signed-in account and its directory are kept sealed under the device
// key (kept_session.h). A start that cannot reach the server opens that
// account offline and tries the restore again with growing pauses; once the
// server answers, the session is checked as at any start.

#include "api_client.h"
#include "platform/key_value_storage.h"
#include "platform/lifetime_guard.h"
#include "platform/observers.h"
#include "session.h"
#include "state/clock.h"
#include "state/credential_storage.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qelvo::auth {

inline constexpr const char* tokenKey = "qelvo.token.v2";
inline constexpr const char* guestKey = "qelvo.guest.v1";

// The answer of a sign-in or an administration operation: `msg` is the text
// to show when not ok; `id` is the new team's id after createTeam.
struct AuthResult {
    bool ok = false;
    std::string msg;
    std::string id;
};

struct RegisterForm {
    std::string username;
    std::string password;
    std::string displayName;
    std::string identity;  // "member" joins groupId, "manager" creates groupName
    std::optional<std::string> groupId;
    std::optional<std::string> groupName;
};

// The fields of an account to change; those left empty are not sent, nor is
// an empty password.
struct UserChanges {
    std::optional<std::string> displayName = {};
    std::optional<std::map<std::string, bool>> perms = {};
    std::optional<bool> isAdmin = {};
    std::optional<std::string> password = {};
    // Sent with a password: the server wants it when users change their own.
    std::optional<std::string> currentPassword = {};
};

class AuthProvider {
public:
    using Done = std::function<void(AuthResult)>;
    using GroupsDone = std::function<void(std::variant<std::vector<GroupSummary>, ApiError>)>;
    using Observer = platform::ObserverList<>::Observer;

    // Reads the guest flag and looks the token up, then restores the session.
    // `startedAt` stamps the built-in team of guest mode.
    AuthProvider(platform::Dispatcher& ui, ApiClient& api, state::CredentialStorage& credentials,
                 platform::KeyValueStorage& storage, std::int64_t startedAt = state::nowMillis());

    // The pauses between restores while the server cannot be reached: the
    // first, doubling up to the last.
    static constexpr std::chrono::milliseconds firstRetry{1000};
    static constexpr std::chrono::milliseconds lastRetry{60'000};
    ~AuthProvider();
    AuthProvider(const AuthProvider&) = delete;
    AuthProvider& operator=(const AuthProvider&) = delete;

    const Session& session() const { return session_; }
    bool loading() const { return session_.loading; }
    bool isGuest() const { return session_.isGuest; }
    const std::optional<User>& current() const { return session_.current; }
    const std::vector<User>& users() const { return session_.users; }
    const std::vector<Team>& teams() const { return session_.teams; }
    bool hasToken() const { return token_.has_value(); }
    // The bearer token of the signed-in account (none for a guest or nobody).
    const std::optional<std::string>& token() const { return token_; }
    // The kept account is shown while the server has not answered yet.
    bool offline() const { return session_.offline; }

    bool can(std::string_view module) const { return auth::can(session_, module); }
    bool canManageTeam(std::string_view teamId) const { return auth::canManageTeam(session_, teamId); }
    std::vector<Team> accessibleTeams() const { return auth::accessibleTeams(session_); }
    std::string standingText() const { return auth::standingText(session_); }

    // Observers are told after every change while the handle lives.
    [[nodiscard]] platform::Subscription subscribe(Observer observer) {
        return observers_.add(std::move(observer));
    }

    void login(const std::string& username, const std::string& password, Done done);
    void registerAccount(const RegisterForm& form, Done done);
    void loginGuest();
    // Ends the session at once; the server is told without waiting for it.
    void logout();
    // The public group list; a failure is the ApiError itself.
    void fetchGroups(GroupsDone done);
    // Reloads the current user and the directory; every failure is ignored.
    void refresh(std::function<void()> done = {});

    void updateUser(const std::string& userId, const UserChanges& changes, Done done);
    void removeUser(const std::string& userId, Done done);
    void createTeam(const std::string& name, Done done);
    void renameTeam(const std::string& teamId, const std::string& name, Done done);
    void deleteTeam(const std::string& teamId, Done done);
    void addMember(const std::string& teamId, const std::string& userIdOrName, Done done);
    void removeMember(const std::string& teamId, const std::string& userId, Done done);
    void setTeamOwner(const std::string& teamId, const std::string& userId, Done done);

private:
    using DirectoryDone = std::function<void(std::optional<ApiError>)>;
    using Effect = std::function<void(const nlohmann::json& data)>;

    struct Operation {
        const char* refusal;   // the answer in guest mode
        const char* fallback;  // the text of a failure without a message
        ApiRequest request;
        Effect effect;  // applied after the server's success
        bool thenRefresh = false;
    };

    // Wraps a callback so that it does nothing once this holder is gone.
    template <class F>
    auto guarded(F f) {
        return guard_.guarded(std::move(f));
    }

    void restore();
    void scheduleRestore();
    void restoreFailed(std::uint64_t generation);
    void openKept(std::uint64_t generation);
    void keepSession();
    void stopRetries();
    void loadDirectory(const std::string& token, bool isAdmin, std::uint64_t generation, DirectoryDone done);
    void signIn(const nlohmann::json& data, const char* fallback, Done done);
    void setToken(std::optional<std::string> token);
    void setGuest(bool on);
    void clearSession();
    void applyGuestRecords();
    void run(Operation operation, Done done);
    void answer(Done done, AuthResult result);
    void notify();

    platform::Dispatcher& ui_;
    ApiClient& api_;
    state::CredentialStorage& credentials_;
    platform::KeyValueStorage& storage_;
    std::int64_t startedAt_;

    Session session_;
    std::optional<std::string> token_;
    // Changes with every change of the token or the guest flag: an answer
    // to a request begun under an older value is not applied.
    std::uint64_t generation_ = 0;
    bool restoreScheduled_ = false;
    std::chrono::milliseconds retryDelay_ = firstRetry;
    std::optional<platform::TimerId> retryTimer_;

    platform::ObserverList<> observers_;
    platform::LifetimeGuard guard_;  // last: ends first
};

}  // namespace qelvo::auth
