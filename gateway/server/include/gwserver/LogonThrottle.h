#pragma once
// Failed-logon throttling per peer address.
//
// A password check costs a 200,000-round PBKDF2 by design; without a limit one peer could make the
// gateway compute it at will. Per peer, password checks run one at a time; after a failed one the
// peer's next check waits `firstDelay`, doubling with every further failure in a row up to
// `maxDelay`; a success clears the count. Waiting costs no thread: the wait is a timer of the
// caller's event loop (`Schedule`). Checks answered from the cache of verified passwords never pass
// through here.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gwserver {

class LogonThrottle {
public:
    using Clock = std::chrono::steady_clock;
    // Runs the function after the delay, on some thread other than the caller's stack.
    using Schedule = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    LogonThrottle(std::chrono::milliseconds firstDelay, std::chrono::milliseconds maxDelay, Schedule schedule,
                  std::size_t maxWaitingPerPeer = 32);

    // Calls start(true) once this peer may run a password check (at once or later), or start(false)
    // at once when too many of its checks are already waiting. After start(true) the caller must
    // report the outcome with finished().
    void acquire(const std::string& peer, std::function<void(bool)> start);
    void finished(const std::string& peer, bool ok);

    // The wait imposed after `failures` failed checks in a row.
    std::chrono::milliseconds delayAfter(int failures) const;

private:
    struct Peer {
        bool busy = false;
        bool timerSet = false;
        int failures = 0;
        Clock::time_point notBefore{}, lastFailure{};
        std::deque<std::function<void(bool)>> waiting;
    };
    void arm(const std::string& peer, Peer& p, Clock::time_point now);
    void wake(const std::string& peer);
    void prune(Clock::time_point now);

    std::chrono::milliseconds firstDelay_, maxDelay_;
    Schedule schedule_;
    std::size_t maxWaiting_;
    std::mutex mutex_;
    std::unordered_map<std::string, Peer> peers_;
};

}  // namespace gwserver
