/*
 * Reduces a peer's address to the key under which its connections are counted.
 */
#include "peeraddress.h"

#include <arpa/inet.h>
#include <cstring>

std::string rateGroup(std::string_view peer) {
    std::string text(peer);
    // A zone ("fe80::1%eth0") does not name another network.
    if (const auto zone = text.find('%'); zone != std::string::npos)
        text.resize(zone);
    in6_addr v6{};
    // Plain IPv4 text is no IPv6 address, so it returns here unchanged.
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return std::string(peer);
    char written[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        in_addr v4{};
        std::memcpy(&v4, v6.s6_addr + 12, 4);
        return inet_ntop(AF_INET, &v4, written, sizeof written) ? written : std::string(peer);
    }
    // Clears the host half: "2001:db8:1:2:3:4:5:6" becomes "2001:db8:1:2::/64".
    std::memset(v6.s6_addr + 8, 0, 8);
    if (!inet_ntop(AF_INET6, &v6, written, sizeof written))
        return std::string(peer);
    return std::string(written) + "/64";
}
