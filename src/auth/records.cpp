/*
 * Supplies the module label lookup and the fixed guest mode records, which are linked by literal
 * ids: the built-in team names "admin" as owner and sole member, so that text must match the local
 * administrator's id. The guest carries the team in its own record but is not in the team's member
 * list.
 */
#include "records.h"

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
            {contract::builtInTeamId},
            {{contract::builtInTeamId, contract::roleMember}}};
}

User localAdminUser() {
    return {"admin",
            "admin",
            "管理员",
            true,
            {},
            {contract::builtInTeamId},
            {{contract::builtInTeamId, contract::roleOwner}}};
}

Team builtInTeam(std::int64_t startedAt) {
    return {contract::builtInTeamId, contract::builtInTeamName, "admin", {"admin"}, startedAt};
}

}  // namespace qelvo::auth
