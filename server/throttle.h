#pragma once
// Login throttling: failed attempts are counted per account name and per
// client address over a sliding window; once either count reaches its limit,
// further attempts are refused until the oldest failure leaves the window.
// Kept in memory: each instance counts the attempts it serves.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qelvo::server {

struct ThrottleLimits {
    int perAccount = 5;
    int perAddress = 20;
    std::chrono::seconds window{15 * 60};
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit LoginThrottle(ThrottleLimits limits) : limits_(limits) {}

    // Zero when an attempt may go ahead, else how long to wait. An empty
    // account counts the address alone.
    std::chrono::seconds retryAfter(const std::string& account, const std::string& address,
                                    Clock::time_point now);
    void recordFailure(const std::string& account, const std::string& address, Clock::time_point now);
    // A successful sign-in clears the account's failures (not the address's).
    void recordSuccess(const std::string& account);

private:
    using Failures = std::deque<Clock::time_point>;
    std::chrono::seconds wait(Failures& failures, int limit, Clock::time_point now);
    void prune(Clock::time_point now);

    ThrottleLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Failures> byAccount_;
    std::unordered_map<std::string, Failures> byAddress_;
    Clock::time_point lastPrune_{};
};

}  // namespace qelvo::server
