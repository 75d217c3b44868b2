// Winsock 1.1 over the system's resolver, or over a table that a test or
// the state home's hosts file puts in its place (vxplatform/resolver.h).
#include <winsock.h>

#include "resolver_system.h"
#include "state_internal.h"

#include <vxplatform/resolver.h>
#include <vxplatform/state.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using vxnet::Ipv4;

// The three counters differ in purpose: the open count rises with a start and falls with a cleanup
// and gates the lookups, while the other two only rise, for tests to read. They are atomic because
// calls may come from several threads.
std::atomic<bool> g_available{true};
std::atomic<long> g_startups{0};
std::atomic<long> g_cleanups{0};
std::atomic<long> g_open{0};

std::mutex g_tableLock;
std::unique_ptr<VxResolverTable> g_table;

// Per thread, so a failure in one thread does not change what another reads back. Successful
// lookups leave the old value in place.
thread_local int t_error = 0;

// The answer of the thread's last lookup, which its hostent points into.
struct HostAnswer {
    std::string name;
    std::vector<Ipv4> addresses;
    std::vector<char*> list;
    char* aliases[1] = {nullptr};
    hostent entry{};
};
// Overwritten by the thread's next successful lookup, so a caller must copy what it wants to keep.
thread_local HostAnswer t_answer;

// The order matters: the list holds pointers into the stored addresses, so these are copied first,
// and the entry takes the list's data only once the closing null is in. Two addresses give a list
// of three pointers.
hostent* answer(const std::string& name, const std::vector<Ipv4>& addresses) {
    HostAnswer& a = t_answer;
    a.name = name;
    a.addresses = addresses;
    a.list.clear();
    for (Ipv4& address : a.addresses)
        a.list.push_back(reinterpret_cast<char*>(address.data()));
    a.list.push_back(nullptr);
    a.entry.h_name = a.name.data();
    a.entry.h_aliases = a.aliases;
    a.entry.h_addrtype = AF_INET;
    a.entry.h_length = 4;
    a.entry.h_addr_list = a.list.data();
    return &a.entry;
}

hostent* notFound(int error) {
    t_error = error;
    return nullptr;
}

std::optional<Ipv4> parseDotted(const char* text) {
    Ipv4 bytes{};
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.')
            return std::nullopt;
        int value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            value = value * 10 + (*p - '0');
            // Checked before the digit is counted, so a fourth digit is refused even when the
            // value is small, as in "0001". It also keeps the value far from overflow.
            if (value > 255 || digits > 2)
                return std::nullopt;
        }
        if (digits == 0)
            return std::nullopt;
        bytes[static_cast<size_t>(part)] = static_cast<uint8_t>(value);
    }
    if (*p)
        return std::nullopt;
    return bytes;
}

std::string dotted(const Ipv4& address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
           std::to_string(address[2]) + "." + std::to_string(address[3]);
}

// The table that stands in for the system's resolver: the test's, else the
// home's hosts file; none when neither is there.
std::optional<VxResolverTable> currentTable() {
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        // Returns a copy, so the lock is not held while the caller searches the table.
        if (g_table)
            return *g_table;
    }
    std::string text;
    // Read anew for each lookup, so an edit to the file counts from the next one. A file that can
    // be read but has no usable line still gives a table, an empty one.
    if (!vxstate::readFile(VxPlatformHome() + "/hosts", text))
        return std::nullopt;
    VxResolverTable table;
    for (const std::string& raw : vxstate::splitLines(text)) {
        // Without a '#', find gives npos and substr keeps the whole line.
        std::string line = vxstate::trim(raw.substr(0, raw.find('#')));
        size_t blank = line.find_first_of(" \t");
        if (line.empty() || blank == std::string::npos)
            continue;
        std::string address = line.substr(0, blank);
        std::string name = vxstate::trim(line.substr(blank));
        name = name.substr(0, name.find_first_of(" \t"));
        if (!parseDotted(address.c_str()))
            continue;
        table.names.emplace(address, name);
        table.addresses[vxstate::lowerAscii(name)].push_back(address);
    }
    return table;
}

bool started() {
    return g_open.load() > 0;
}

} // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    // Failures here are returned directly and do not touch the thread's last error.
    if (!g_available.load())
        return WSASYSNOTREADY;
    // The major version is in the low byte and the minor in the high one: 0x0101 asks for 1.1.
    BYTE major = static_cast<BYTE>(versionRequested & 0xFF);
    BYTE minor = static_cast<BYTE>(versionRequested >> 8);
    if (major < 1)
        return WSAVERNOTSUPPORTED;
    if (!data)
        return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    // Grants what was asked up to 2.2 and caps the rest: 1.1 stays 1.1, 3.0 becomes 2.2.
    data->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "VXdicom stand-in Winsock");
    std::strcpy(data->szSystemStatus, "Running");
    // Counted only after every check has passed, so a refused start needs no cleanup.
    ++g_open;
    ++g_startups;
    return 0;
}

int WSACleanup() {
    long open = g_open.load();
    // A failed exchange reloads the count, so it cannot drop below zero: of two threads cleaning
    // up after one start, one takes it from 1 to 0 and the other sees 0 and fails.
    while (open > 0 && !g_open.compare_exchange_weak(open, open - 1)) {
    }
    if (open <= 0) {
        t_error = WSANOTINITIALISED;
        return -1;
    }
    ++g_cleanups;
    return 0;
}

int WSAGetLastError() {
    return t_error;
}

ULONG inet_addr(const char* text) {
    if (!text)
        return INADDR_NONE;
    std::optional<Ipv4> bytes = parseDotted(text);
    if (!bytes)
        return INADDR_NONE;
    ULONG value;
    std::memcpy(&value, bytes->data(), 4);
    return value;
}

hostent* gethostbyaddr(const char* address, int length, int type) {
    return vxstate::noThrow<hostent*>(nullptr, [&]() -> hostent* {
        if (!started())
            return notFound(WSANOTINITIALISED);
        if (!address)
            return notFound(WSAEFAULT);
        if (type != AF_INET || length != 4)
            return notFound(WSAEAFNOSUPPORT);
        Ipv4 bytes;
        std::memcpy(bytes.data(), address, 4);
        std::string name;
        // A table replaces the system's resolver entirely: an address it lacks is not found, with
        // no second try.
        if (std::optional<VxResolverTable> table = currentTable()) {
            auto it = table->names.find(dotted(bytes));
            if (it == table->names.end())
                return notFound(WSAHOST_NOT_FOUND);
            name = it->second;
        } else if (!vxnet::systemName(bytes, name)) {
            return notFound(WSAHOST_NOT_FOUND);
        }
        return answer(name, {bytes});
    });
}

hostent* gethostbyname(const char* name) {
    return vxstate::noThrow<hostent*>(nullptr, [&]() -> hostent* {
        if (!started())
            return notFound(WSANOTINITIALISED);
        if (!name)
            return notFound(WSAEFAULT);
        if (!*name)
            return notFound(WSAHOST_NOT_FOUND);
        // A dotted address needs no lookup; the answer carries the text itself as the host's name.
        if (std::optional<Ipv4> bytes = parseDotted(name))
            return answer(name, {*bytes});
        std::vector<Ipv4> addresses;
        if (std::optional<VxResolverTable> table = currentTable()) {
            std::string key = vxstate::lowerAscii(name);
            // Scans instead of using the key directly, since a test's table may hold names in
            // mixed case.
            for (const auto& [host, list] : table->addresses) {
                if (vxstate::lowerAscii(host) != key)
                    continue;
                for (const std::string& text : list)
                    if (std::optional<Ipv4> bytes = parseDotted(text.c_str()))
                        addresses.push_back(*bytes);
                break;
            }
        } else {
            vxnet::systemAddresses(name, addresses);
        }
        // Also reached when a listed host has no entry that parses as a dotted address.
        if (addresses.empty())
            return notFound(WSAHOST_NOT_FOUND);
        return answer(name, addresses);
    });
}

void VxPlatformSetResolverForTesting(const VxResolverTable* table) {
    std::lock_guard<std::mutex> guard(g_tableLock);
    // Keeps its own copy, so the caller's table may go away; null brings back the hosts file or
    // the system.
    g_table = table ? std::make_unique<VxResolverTable>(*table) : nullptr;
}

void VxPlatformSetWinsockAvailable(bool available) {
    // Only later starts are affected; lookups look at the open count alone.
    g_available = available;
}

long VxPlatformWinsockStartups() {
    return g_startups.load();
}

long VxPlatformWinsockCleanups() {
    return g_cleanups.load();
}
