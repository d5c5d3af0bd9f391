// Rights stored by an earlier server read the same after an update: the
// bits in the database are written here directly, and the answer must name
// the same modules.
#include "backends.h"

#include <nlohmann/json.hpp>

namespace qelvo::server::testing {
namespace {

using nlohmann::json;

class StoredRights : public BackendTest {};

TEST_P(StoredRights, StoredBitsNameTheSameModules) {
    TestDatabase db(GetParam());
    std::string id;
    {
        ServerProcess first(db);
        id = first.registerMember("lin", "t_qelvo").second;
        ASSERT_FALSE(id.empty());
        first.terminate();
    }
    struct Case {
        int perms;
        json expected;
    };
    const Case cases[] = {
        {0b1010011,
         {{"project", true},
          {"source", true},
          {"translate", false},
          {"subtitle", false},
          {"encode", true},
          {"qc", false},
          {"mux", true}}},
        {0b0101100,
         {{"project", false},
          {"source", false},
          {"translate", true},
          {"subtitle", true},
          {"encode", false},
          {"qc", true},
          {"mux", false}}},
    };
    for (const auto& c : cases) {
        // The id comes from the server, never from outside the test.
        db.exec("UPDATE users SET perms = " + std::to_string(c.perms) + " WHERE id = '" + id + "'");
        ServerProcess server(db);
        const std::string admin = server.login("admin", adminPassword);
        json listed;
        for (const auto& user : server.call("GET", "/users", {}, admin).data())
            if (user["id"] == id) listed = user["perms"];
        EXPECT_EQ(listed, c.expected) << c.perms;
        EXPECT_EQ(server.call("POST", "/login", json{{"username", "lin"}, {"password", "secret-lin"}})
                      .data()["user"]["perms"],
                  c.expected)
            << c.perms;
    }
}

QELVO_ON_BOTH_BACKENDS(StoredRights);

}  // namespace
}  // namespace qelvo::server::testing
