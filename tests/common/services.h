#pragma once
// Tests that need a service of the machine (the Secret Service, PostgreSQL,
// a display). Under the test command, which provides them all
// (scripts/with-services.sh sets QELVO_REQUIRE_SERVICES), a missing one is a
// failure: a run must not pass by skipping. Elsewhere the test is skipped
// and says so; CTest counts it as skipped.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qelvo::testing {

inline bool servicesRequired() {
    const char* v = std::getenv("QELVO_REQUIRE_SERVICES");
    return v && *v && std::string_view(v) != "0";
}

}  // namespace qelvo::testing

// Ends the test (or its SetUp) when `present` is false; `what` names the service.
#define QELVO_NEED_SERVICE(present, what)                                                          \
    do {                                                                                           \
        if (!(present)) {                                                                          \
            if (::qelvo::testing::servicesRequired())                                              \
                GTEST_FAIL() << what << " is missing under the test command";                      \
            GTEST_SKIP() << what << " is missing: skipped (scripts/with-services.sh provides it)"; \
        }                                                                                          \
    } while (0)
