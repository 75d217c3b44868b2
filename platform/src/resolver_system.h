// The system's resolver, kept in a source of its own because <netdb.h> and
// the stand-in's winsock.h both declare struct hostent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vxnet {

using Ipv4 = std::array<uint8_t, 4>;

// The IPv4 addresses of a host name, in the resolver's order; false when none.
bool systemAddresses(const std::string& name, std::vector<Ipv4>& addresses);
// The name of an address; false when it has none.
bool systemName(const Ipv4& address, std::string& name);

} // namespace vxnet
