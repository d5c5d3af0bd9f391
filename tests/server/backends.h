#pragma once
// Runs a test suite once on SQLite and once on PostgreSQL.

#include "../common/services.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qelvo::server::testing {

class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres)
            QELVO_NEED_SERVICE(testPostgres(), "PostgreSQL (QELVO_TEST_POSTGRES)");
    }
};

// A server on a fresh database of the suite's backend, with the initial
// administrator signed in.
class ServedBackendTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = std::make_unique<TestDatabase>(GetParam());
        server =
            std::make_unique<ServerProcess>(*db, std::vector<std::string>{"--login-limit-address", "100000"});
        admin = server->login("admin", adminPassword);
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ServerProcess> server;
    std::string admin;
};

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

#define QELVO_ON_BOTH_BACKENDS(Suite) \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName)

}  // namespace qelvo::server::testing
