/*
 * Counts failures per key in a mutex-guarded map. failed() starts a new count when the window has
 * passed and no lock is running. Past freeFailures it sets a lock that doubles with each further
 * failure, up to longestLock. waitSeconds() reads that lock, and succeeded() forgets the key.
 */
#include "core/throttle.h"

#include <algorithm>

namespace kw {

int64_t Throttle::waitSeconds(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    auto left = std::chrono::duration_cast<std::chrono::seconds>(it->second.lockedUntil - Clock::now()).count();
    // duration_cast truncates, so 1.5 s left becomes 1 and is reported as 2; less than a second
    // left reads as 0.
    return left > 0 ? left + 1 : 0;
}

void Throttle::failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now();
    if (entries_.size() > 50000) prune(now);
    auto& e = entries_[key];
    if (e.failures == 0 || (now - e.windowStart > policy_.window && now >= e.lockedUntil)) {
        e.failures = 0;
        e.windowStart = now;
    }
    ++e.failures;
    int over = e.failures - policy_.freeFailures;
    if (over <= 0) return;
    // For the account throttle (10 free, 1 min first): the 11th failure gives over=1 and 1 min,
    // the 12th 2 min, and the 17th 64 min, capped at 60. The shift is capped at 20 to keep it in
    // range.
    auto lockFor = policy_.firstLock * (int64_t(1) << std::min(over - 1, 20));
    e.lockedUntil = now + std::min<std::chrono::seconds>(lockFor, policy_.longestLock);
}

void Throttle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

// Keeps the table small when many keys fail once (many addresses, many made-up e-mails).
void Throttle::prune(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& kv) {
        return now >= kv.second.lockedUntil && now - kv.second.windowStart > policy_.window;
    });
}

std::string tooManyAttemptsText(int64_t waitSeconds) {
    // Rounds up to whole minutes, with a minimum of 1: 61 s gives 2 minutes and 0 s gives 1.
    auto minutes = std::max<int64_t>(1, (waitSeconds + 59) / 60);
    return "Too many attempts — try again in " + std::to_string(minutes) + (minutes == 1 ? " minute." : " minutes.");
}

Throttle& signInAccountThrottle() {
    static Throttle t({10, std::chrono::minutes(15), std::chrono::minutes(1), std::chrono::minutes(60)});
    return t;
}

Throttle& signInAddressThrottle() {
    static Throttle t({100, std::chrono::minutes(15), std::chrono::minutes(1), std::chrono::minutes(15)});
    return t;
}

}  // namespace kw
