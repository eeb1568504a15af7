#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// How often something may happen: a bucket of `burst` tokens, refilled by one token every
// `interval`; each event takes one token.
struct RateRule {
    double burst = 1;
    std::chrono::steady_clock::duration interval = std::chrono::seconds(1);
};

// The service's rate limits, as token buckets in memory: one bucket per rule and per remote
// address (see rateGroup) or account key. Shared by all threads of a service instance; each
// instance counts for itself.
class RateLimits {
public:
    enum class Kind {
        request,         // every request, by address
        keyRequest,      // every request with a well-formed key, by key
        inviteByKey,     // friend requests, known or unknown code, by key
        inviteByAddress, // the same, by address
        newAccount,      // accounts created, by address
        delivery,        // recipes delivered, by key
        handshake,       // TLS handshakes, by address (the transport's, before any request)
    };
    static constexpr std::size_t kinds = 7;

    struct Rules {
        RateRule request{120, std::chrono::milliseconds(100)};
        RateRule keyRequest{60, std::chrono::milliseconds(200)};
        RateRule inviteByKey{10, std::chrono::seconds(60)};
        RateRule inviteByAddress{30, std::chrono::seconds(20)};
        RateRule newAccount{5, std::chrono::minutes(5)};
        RateRule delivery{30, std::chrono::seconds(10)};
        RateRule handshake{60, std::chrono::milliseconds(500)};
    };

    // At most `maxBuckets` buckets of one kind are kept: beyond that, buckets that have filled
    // up again are forgotten (a new one starts full, so nothing changes for their owners),
    // and if that is not enough, all of that kind.
    RateLimits();
    explicit RateLimits(Rules rules, std::size_t maxBuckets = 100000);

    // Takes a token for `who` (an address from rateGroup() or a key digest). Nothing when
    // one was there; otherwise how long until there is one, in whole seconds (at least 1),
    // for the "Retry-After" header.
    std::optional<std::chrono::seconds> take(Kind kind, std::string_view who,
                                             std::chrono::steady_clock::time_point now);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    using Buckets = std::unordered_map<std::string, Bucket>;

    void prune(Buckets& buckets, const RateRule& rule, std::chrono::steady_clock::time_point now);

    std::array<RateRule, kinds> m_rules;
    std::size_t m_maxBuckets;
    std::mutex m_mutex;
    std::array<Buckets, kinds> m_buckets;
};
