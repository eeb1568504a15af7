#pragma once

#include <string>
#include <string_view>

// The part of a remote address that per-address limits count by: an IPv4 address whole, an
// IPv6 address by its /64 network (one household or server usually holds a whole /64, so
// counting single IPv6 addresses would count nothing). An IPv4 address written as IPv6
// ("::ffff:192.0.2.1") counts as that IPv4 address. Text that is no address stays as it is.
std::string rateGroup(std::string_view peer);
