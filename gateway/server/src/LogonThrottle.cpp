/*
 * Runs full password checks one at a time per peer and spaces them out after failures. acquire
 * either starts the caller's check at once or queues it. finished records the outcome and the
 * earliest next start. arm and wake keep one timer per peer through the injected schedule callback
 * and use it to start the next queued check. All Peer state lives in peers_ under mutex_, and
 * start callbacks are invoked only after unlocking.
 */
#include "gwserver/LogonThrottle.h"

#include <algorithm>

namespace gwserver {

namespace {
// A run of failures is forgotten after this much quiet time.
constexpr auto kForgetAfter = std::chrono::minutes(15);
// Once more than this many peers are tracked, acquire first drops idle entries.
constexpr std::size_t kPruneAbove = 4096;
}  // namespace

LogonThrottle::LogonThrottle(std::chrono::milliseconds firstDelay, std::chrono::milliseconds maxDelay,
                             Schedule schedule, std::size_t maxWaitingPerPeer)
    : firstDelay_(firstDelay),
      maxDelay_(std::max(maxDelay, firstDelay)),
      schedule_(std::move(schedule)),
      maxWaiting_(maxWaitingPerPeer) {}

// Doubles from firstDelay for each extra failure, up to the cap: with 1 s and 8 s, failures 1 to 5
// give 1, 2, 4, 8 and 8 s. The loop stops once d reaches the cap.
std::chrono::milliseconds LogonThrottle::delayAfter(int failures) const {
    if (failures <= 0) return std::chrono::milliseconds(0);
    auto d = firstDelay_;
    for (int i = 1; i < failures && d < maxDelay_; ++i) d *= 2;
    return std::min(d, maxDelay_);
}

void LogonThrottle::acquire(const std::string& peer, std::function<void(bool)> start) {
    auto now = Clock::now();
    std::unique_lock lock(mutex_);
    if (peers_.size() > kPruneAbove) prune(now);
    Peer& p = peers_[peer];
    if (p.failures > 0 && now - p.lastFailure > kForgetAfter) p.failures = 0;
    // The fast path needs no check running, nobody queued ahead and the delay elapsed. Otherwise
    // the caller queues, or is refused once maxWaiting callers are queued.
    if (!p.busy && p.waiting.empty() && now >= p.notBefore) {
        p.busy = true;
        lock.unlock();
        start(true);
        return;
    }
    if (p.waiting.size() >= maxWaiting_) {
        lock.unlock();
        start(false);
        return;
    }
    p.waiting.push_back(std::move(start));
    // While a check is busy, finished arms the timer instead.
    if (!p.busy) arm(peer, p, now);
}

void LogonThrottle::finished(const std::string& peer, bool ok) {
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    Peer& p = peers_[peer];
    p.busy = false;
    if (ok) {
        p.failures = 0;
        p.notBefore = now;
    } else {
        ++p.failures;
        p.lastFailure = now;
        p.notBefore = now + delayAfter(p.failures);
    }
    if (!p.waiting.empty()) arm(peer, p, now);
}

void LogonThrottle::arm(const std::string& peer, Peer& p, Clock::time_point now) {
    // timerSet keeps at most one pending timer per peer, and wake clears it.
    if (p.timerSet) return;
    p.timerSet = true;
    // A delay already past waits zero; a remainder is rounded up to whole milliseconds so the
    // timer never fires early.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(p.notBefore - now, Clock::duration::zero()));
    schedule_(wait, [this, peer] { wake(peer); });
}

void LogonThrottle::wake(const std::string& peer) {
    std::unique_lock lock(mutex_);
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    p.timerSet = false;
    // If a check is running, finished will rearm. If a failure pushed notBefore later meanwhile,
    // the timer is armed again.
    if (p.busy || p.waiting.empty()) return;
    auto now = Clock::now();
    if (now < p.notBefore) {
        arm(peer, p, now);
        return;
    }
    auto start = std::move(p.waiting.front());
    p.waiting.pop_front();
    p.busy = true;
    lock.unlock();
    start(true);
}

void LogonThrottle::prune(Clock::time_point now) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        const Peer& p = it->second;
        bool quiet =
            !p.busy && !p.timerSet && p.waiting.empty() && (p.failures == 0 || now - p.lastFailure > kForgetAfter);
        it = quiet ? peers_.erase(it) : std::next(it);
    }
}

}  // namespace gwserver
