#pragma once
// Runs a test suite once on SQLite and once on PostgreSQL.

#include "server_process.h"

#include <gtest/gtest.h>

namespace qelvo::server::testing {

class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Postgres && !testPostgres())
            GTEST_SKIP() << "QELVO_TEST_POSTGRES is not set";
    }
};

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

#define QELVO_ON_BOTH_BACKENDS(Suite)                                                                           \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName)

}  // namespace qelvo::server::testing
