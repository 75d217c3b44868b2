// The stand-in's name resolver as a program or test sees it: the table that
// can take the system resolver's place, the switch that stops Winsock from
// starting, and the counts of start-ups and clean-ups. Not a Windows header.
//
// Without a table set here, a file $VXDICOM_HOME/hosts, when present, is the
// table: one host per line, "ADDRESS NAME", blank lines and "#" comments
// skipped; the first line of a name gives its address, the first line of
// an address its name. Only without either does a lookup reach the system.
#pragma once

#include <windef.h>

#include <map>
#include <string>
#include <vector>

struct VxResolverTable {
    // Host name (compared ignoring case) to its dotted IPv4 addresses.
    std::map<std::string, std::vector<std::string>> addresses;
    // Dotted IPv4 address to the host's official name.
    std::map<std::string, std::string> names;
};

// The table replaces every other resolver until it is cleared with null.
VXPLATFORM_API void VxPlatformSetResolverForTesting(const VxResolverTable* table);
// Switch WSAStartup off (it then answers WSASYSNOTREADY) or on; on at load.
VXPLATFORM_API void VxPlatformSetWinsockAvailable(bool available);
// Successful WSAStartup and WSACleanup calls since load, over all threads.
VXPLATFORM_API long VxPlatformWinsockStartups();
VXPLATFORM_API long VxPlatformWinsockCleanups();
