#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kw {

// Failed attempts per key (an account, an address). A few failures are free within the window;
// beyond them each failure locks the key out for twice as long as the one before, up to a cap.
class Throttle {
public:
    struct Policy {
        int freeFailures;
        std::chrono::seconds window;
        std::chrono::seconds firstLock;
        std::chrono::seconds longestLock;
    };
    explicit Throttle(Policy policy) : policy_(policy) {}

    // Seconds until the key may try again; 0 when it may now.
    int64_t waitSeconds(const std::string& key);
    void failed(const std::string& key);
    void succeeded(const std::string& key);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        int failures = 0;
        Clock::time_point windowStart, lockedUntil;
    };
    void prune(Clock::time_point now);

    Policy policy_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

// "Too many attempts — try again in N minutes."
std::string tooManyAttemptsText(int64_t waitSeconds);

// Password and code guesses on signing in, counted once for the program's sign-in and the
// website's, so that neither adds to the other's allowance. Per account (the lower-cased e-mail)
// and per address; every client of a household server may come from one address, so that limit
// is looser.
Throttle& signInAccountThrottle();
Throttle& signInAddressThrottle();

}  // namespace kw
