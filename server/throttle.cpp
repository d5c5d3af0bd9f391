/*
 * Answers how long a login attempt must wait by keeping deques of recent failure times, one per
 * account name and one per address. retryAfter is asked before an attempt; recordFailure or
 * recordSuccess stores its outcome afterwards. One mutex guards both maps and the prune time: the
 * public methods take it, while wait and prune rely on their caller holding it. The deques must
 * stay in ascending time order, so callers pass times that do not run backwards.
 */
#include "throttle.h"

#include <algorithm>

namespace qelvo::server {

std::chrono::seconds LoginThrottle::wait(Failures& failures, int limit, Clock::time_point now) {
    while (!failures.empty() && failures.front() + limits_.window <= now) failures.pop_front();
    if (limit <= 0 || static_cast<int>(failures.size()) < limit) return std::chrono::seconds(0);
    // Below the limit again once the limit-th newest failure expires. With limit 5, a window of
    // 900 s and failures at 0, 10, 20, 30 and 40 s, index 0 decides: at 100 s the wait is 800 s.
    const auto until = failures[failures.size() - static_cast<size_t>(limit)] + limits_.window;
    // Rounded up, so 0.2 s left gives 1 s; zero would mean that the attempt may go ahead.
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(until - now));
}

std::chrono::seconds LoginThrottle::retryAfter(const std::string& account, const std::string& address,
                                               Clock::time_point now) {
    std::lock_guard lock(mutex_);
    prune(now);
    auto result = std::chrono::seconds(0);
    // find, unlike operator[], adds no entry for a name that has never failed.
    if (auto it = byAccount_.find(account); !account.empty() && it != byAccount_.end())
        result = std::max(result, wait(it->second, limits_.perAccount, now));
    if (auto it = byAddress_.find(address); it != byAddress_.end())
        result = std::max(result, wait(it->second, limits_.perAddress, now));
    return result;
}

void LoginThrottle::recordFailure(const std::string& account, const std::string& address,
                                  Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Bounded: beyond the limit older entries no longer change the answer.
    auto push = [&](Failures& failures, int limit) {
        // Even a limit of 0 keeps the newest failure, which prune needs to judge the entry's age.
        failures.push_back(now);
        while (static_cast<int>(failures.size()) > std::max(limit, 1)) failures.pop_front();
    };
    if (!account.empty()) push(byAccount_[account], limits_.perAccount);
    push(byAddress_[address], limits_.perAddress);
}

void LoginThrottle::recordSuccess(const std::string& account) {
    std::lock_guard lock(mutex_);
    byAccount_.erase(account);
}

// Drops entries whose failures have all left the window, at most once a minute,
// so that guessed account names cannot grow the maps without bound.
void LoginThrottle::prune(Clock::time_point now) {
    if (now - lastPrune_ < std::chrono::minutes(1)) return;
    lastPrune_ = now;
    for (auto* map : {&byAccount_, &byAddress_})
        std::erase_if(*map, [&](const auto& entry) {
            // The newest failure is at the back, so once it has expired all have. wait can leave a
            // deque empty, hence the test before back().
            return entry.second.empty() || entry.second.back() + limits_.window <= now;
        });
}

}  // namespace qelvo::server
