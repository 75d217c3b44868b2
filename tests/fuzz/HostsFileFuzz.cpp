// A hosts file of any bytes in the state home: lookups by name and by
// address answer from it, and every answer is a well-formed hostent.
// Input: the file's bytes.
#include "FuzzTarget.h"

#include <vxplatform/resolver.h>
#include <vxplatform/state.h>
#include <winsock.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void checkAnswer(const hostent* host) {
    if (!host)
        return;
    FuzzCheck(host->h_name && host->h_addrtype == AF_INET && host->h_length == 4);
    FuzzCheck(host->h_addr_list && host->h_addr_list[0] && host->h_aliases);
    int n = 0;
    while (host->h_addr_list[n])
        ++n;
    FuzzCheck(std::strlen(host->h_name) < 1u << 20 && n > 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string home = [] {
        char pattern[] = "/tmp/vxfuzz-hosts-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        setenv("VXDICOM_HOME", pattern, 1);
        VxPlatformSetResolverForTesting(nullptr);
        return std::string(pattern);
    }();
    {
        std::ofstream file(home + "/hosts", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    WSADATA wsa;
    FuzzCheck(WSAStartup(MAKEWORD(1, 1), &wsa) == 0);
    // The first name and the first address of the file, whatever they are,
    // and a name no line gives: never the system's resolver while a file is
    // there.
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string first = input.substr(0, input.find_first_of(" \t\r\n"));
    std::string second = input.substr(std::min(input.size(), first.size() + 1), 40);
    second = second.substr(0, second.find_first_of(" \t\r\n#"));
    checkAnswer(gethostbyname(second.c_str()));
    checkAnswer(gethostbyname("vxfuzz-no-such-host"));
    ULONG address = inet_addr(first.c_str());
    checkAnswer(gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET));
    FuzzCheck(WSACleanup() == 0);
    return 0;
}
