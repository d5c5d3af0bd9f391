#include "records.h"

#include "state/team.h"

namespace qelvo::auth {

std::string_view moduleLabel(std::string_view key) {
    for (const auto& module : modules)
        if (module.key == key) return module.label;
    return {};
}

User guestUser() {
    return {"guest",
            "guest",
            "游客（只读）",
            false,
            {},
            {state::builtInTeamId},
            {{state::builtInTeamId, "member"}}};
}

User localAdminUser() {
    return {"admin", "admin", "管理员", true, {}, {state::builtInTeamId}, {{state::builtInTeamId, "owner"}}};
}

Team builtInTeam(std::int64_t startedAt) {
    return {state::builtInTeamId, builtInTeamName, "admin", {"admin"}, startedAt};
}

}  // namespace qelvo::auth
