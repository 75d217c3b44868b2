/*
 * Looks up IPv4 addresses and names through getaddrinfo and getnameinfo, handing plain four-byte
 * arrays to callers so that no socket type leaves it.
 */
#include "resolver_system.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace vxnet {

bool systemAddresses(const std::string& name, std::vector<Ipv4>& addresses) {
    addresses.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver may list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in in;
        std::memcpy(&in, a->ai_addr, sizeof in);
        Ipv4 bytes;
        std::memcpy(bytes.data(), &in.sin_addr, 4);
        addresses.push_back(bytes);
    }
    freeaddrinfo(found);
    return !addresses.empty();
}

bool systemName(const Ipv4& address, std::string& name) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    std::memcpy(&in.sin_addr, address.data(), 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes a nameless address fail instead of returning its digits.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0)
        return false;
    name = host;
    return true;
}

} // namespace vxnet
