/*
 * Drives LoginThrottle with made-up time points, so that a window of 60 s passes without sleeping.
 * Failures are counted per account and per address. Once either count reaches its limit,
 * retryAfter tells how long until the oldest failure leaves the window; otherwise it gives 0s.
 */
#include "throttle.h"

#include <gtest/gtest.h>

namespace qelvo::server {
namespace {

using namespace std::chrono_literals;

TEST(LoginThrottle, LocksAnAccountUntilItsOldestFailureLeavesTheWindow) {
    LoginThrottle throttle({3, 100, 60s});
    const auto t0 = LoginThrottle::Clock::time_point{} + 1h;
    throttle.recordFailure("lin", "10.0.0.1", t0);
    throttle.recordFailure("lin", "10.0.0.2", t0 + 10s);
    EXPECT_EQ(throttle.retryAfter("lin", "10.0.0.3", t0 + 10s), 0s);
    throttle.recordFailure("lin", "10.0.0.3", t0 + 20s);
    // The third failure reaches the limit of 3. The oldest, at t0, leaves the window at t0 + 60s,
    // which is 40s from now.
    EXPECT_EQ(throttle.retryAfter("lin", "10.0.0.4", t0 + 20s), 40s);  // from any address
    EXPECT_EQ(throttle.retryAfter("other", "10.0.0.4", t0 + 20s), 0s);
    EXPECT_EQ(throttle.retryAfter("lin", "10.0.0.4", t0 + 60s), 0s);
}

TEST(LoginThrottle, LocksAnAddressAcrossAccounts) {
    LoginThrottle throttle({100, 2, 60s});
    const auto t0 = LoginThrottle::Clock::time_point{} + 1h;
    throttle.recordFailure("a", "10.0.0.1", t0);
    throttle.recordFailure("b", "10.0.0.1", t0);
    EXPECT_EQ(throttle.retryAfter("c", "10.0.0.1", t0), 60s);
    EXPECT_EQ(throttle.retryAfter("c", "10.0.0.2", t0), 0s);
    EXPECT_EQ(throttle.retryAfter({}, "10.0.0.1", t0 + 1s), 59s);  // an empty account counts the address only
}

TEST(LoginThrottle, SuccessClearsTheAccountButNotTheAddress) {
    LoginThrottle throttle({2, 3, 60s});
    const auto t0 = LoginThrottle::Clock::time_point{} + 1h;
    throttle.recordFailure("lin", "10.0.0.1", t0);
    throttle.recordFailure("lin", "10.0.0.1", t0);
    throttle.recordSuccess("lin");
    EXPECT_EQ(throttle.retryAfter("lin", "10.0.0.2", t0), 0s);
    // The address still has its two failures from before the success, so this one is its third and
    // reaches the limit of 3.
    throttle.recordFailure("lin", "10.0.0.1", t0);
    EXPECT_EQ(throttle.retryAfter("x", "10.0.0.1", t0), 60s);
}

}  // namespace
}  // namespace qelvo::server
