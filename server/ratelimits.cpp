/*
 * Decides whether an event may happen now, with a token bucket per kind and name. take() finds or
 * makes the bucket, refills it through level() for the time elapsed, and then takes a token or
 * reports the wait. Refilling happens on access, so no timer is needed. One mutex guards all
 * buckets, and prune() relies on take() holding it.
 */
#include "ratelimits.h"

#include <algorithm>
#include <cmath>

namespace {

// The tokens a bucket holds at `now`.
double level(double tokens, std::chrono::steady_clock::time_point updated, const RateRule& rule,
             std::chrono::steady_clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - updated).count();
    const double interval = std::chrono::duration<double>(rule.interval).count();
    // With burst 10 and one token a minute, 0 tokens become 1.5 after 90 s.
    return std::min(rule.burst, tokens + std::max(0.0, elapsed) / interval);
}

} // namespace

RateLimits::RateLimits() : RateLimits(Rules()) {}

// The rules must stand in the order of Kind, whose values index m_rules.
RateLimits::RateLimits(Rules rules, std::size_t maxBuckets)
    : m_rules{rules.request,    rules.keyRequest, rules.inviteByKey, rules.inviteByAddress,
              rules.newAccount, rules.delivery,   rules.handshake},
      m_maxBuckets(std::max<std::size_t>(maxBuckets, 1)) {}

std::optional<std::chrono::seconds> RateLimits::take(Kind kind, std::string_view who,
                                                     std::chrono::steady_clock::time_point now) {
    const RateRule& rule = m_rules[std::size_t(kind)];
    const std::lock_guard lock(m_mutex);
    Buckets& buckets = m_buckets[std::size_t(kind)];
    auto found = buckets.find(std::string(who));
    if (found == buckets.end()) {
        if (buckets.size() >= m_maxBuckets)
            prune(buckets, rule, now);
        found = buckets.emplace(std::string(who), Bucket{rule.burst, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = level(bucket.tokens, bucket.updated, rule, now);
    // An older `now` must not move this back, or the same span would refill twice.
    bucket.updated = std::max(bucket.updated, now);
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return std::nullopt;
    }
    // With 0.25 tokens and an interval of 60 s, the wait is 45 s.
    const double wait = (1 - bucket.tokens) * std::chrono::duration<double>(rule.interval).count();
    return std::chrono::seconds(std::max<std::int64_t>(1, std::int64_t(std::ceil(wait))));
}

void RateLimits::prune(Buckets& buckets, const RateRule& rule,
                       std::chrono::steady_clock::time_point now) {
    std::erase_if(buckets, [&](const auto& entry) {
        return level(entry.second.tokens, entry.second.updated, rule, now) >= rule.burst;
    });
    if (buckets.size() >= m_maxBuckets)
        buckets.clear();
}
