// Winsock over a resolver table: start-up and clean-up, dotted addresses and
// the two lookups. No test reaches the system's resolver.
#include <winsock.h>

#include "../support/TestHome.h"

#include <vxplatform/resolver.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Every test begins with Winsock started once and a resolver table in place. It must also end with
// one start-up outstanding, because TearDown expects its clean-up to succeed.
class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override {
        VxResolverTable table;
        table.addresses["filmprinter"] = {"10.1.2.3", "10.1.2.4"};
        table.names["10.1.2.3"] = "filmprinter.ward7";
        VxPlatformSetResolverForTesting(&table);
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    // The resolver and the availability switch are set through free functions and outlive the
    // fixture, so they are put back here for the tests that follow.
    void TearDown() override {
        EXPECT_EQ(WSACleanup(), 0);
        VxPlatformSetResolverForTesting(nullptr);
        VxPlatformSetWinsockAvailable(true);
    }
    // The address bytes are in network order, so a[0] is the first number of the dotted form. The
    // index must lie before the null pointer that ends h_addr_list.
    static std::string dotted(const hostent* host, int index) {
        // Read as unsigned, since a plain char could turn numbers above 127 negative.
        const auto* a = reinterpret_cast<const unsigned char*>(host->h_addr_list[index]);
        return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) +
               "." + std::to_string(a[3]);
    }

    TestHome home;
    WSADATA data{};
};

} // namespace

TEST_F(WinsockTest, StartUpAndCleanUpAreCountedAndCanBeSwitchedOff) {
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    // The counters run on across tests and already include the start-up of SetUp, so the test
    // compares differences.
    long startups = VxPlatformWinsockStartups();
    long cleanups = VxPlatformWinsockCleanups();
    VxPlatformSetWinsockAvailable(false);
    WSADATA other;
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &other), WSASYSNOTREADY);
    // A refused start-up does not count.
    EXPECT_EQ(VxPlatformWinsockStartups(), startups);
    VxPlatformSetWinsockAvailable(true);
    // Comes on top of the start-up from SetUp, so the clean-up below undoes this one and leaves
    // the first for TearDown.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &other), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(VxPlatformWinsockStartups(), startups + 1);
    EXPECT_EQ(VxPlatformWinsockCleanups(), cleanups + 1);
    // WSAStartup hands back its error as the return value, not through WSAGetLastError.
    EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), nullptr), WSAEFAULT);
}

TEST_F(WinsockTest, CleanUpWithoutStartUpAndLookupsAfterCleanUpFail) {
    // Uses up the start-up of SetUp, so the next clean-up has nothing left to undo.
    ASSERT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), -1);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // The name is in the table, so the null result comes from the missing start-up and not from a
    // failed lookup.
    EXPECT_EQ(gethostbyname("filmprinter"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0); // for TearDown
}

TEST_F(WinsockTest, DottedAddressesInNetworkOrder) {
    struct Case {
        const char* text;
        ULONG value;
    } cases[] = {
        {"10.1.2.3", 0x0302010A},
        {"0.0.0.0", 0},
        {"255.255.255.255", INADDR_NONE},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"", INADDR_NONE},
        {"1.2.3.4x", INADDR_NONE},
        {"1..3.4", INADDR_NONE},
        {"0001.2.3.4", INADDR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(inet_addr(c.text), c.value);
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST_F(WinsockTest, LookupsByNameAndByAddress) {
    // The table has the name in lower case. The lookup ignores case, and h_name gives back the
    // spelling that was asked for.
    hostent* host = gethostbyname("FilmPrinter");
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->h_name, "FilmPrinter");
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    EXPECT_EQ(dotted(host, 0), "10.1.2.3");
    EXPECT_EQ(dotted(host, 1), "10.1.2.4");
    // A null pointer after the second address ends the list.
    EXPECT_EQ(host->h_addr_list[2], nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);

    ULONG address = inet_addr("10.1.2.3");
    // The address is passed as its raw bytes, so the length must be 4 and the family AF_INET; the
    // rows further down show other values being refused.
    host = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->h_name, "filmprinter.ward7");
    EXPECT_EQ(dotted(host, 0), "10.1.2.3");

    host = gethostbyname("10.9.8.7"); // a dotted name is its own address
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(dotted(host, 0), "10.9.8.7");

    struct Failure {
        const char* name;
        hostent* host;
        int error;
    } failures[] = {
        {"unknown name", gethostbyname("nosuchhost"), WSAHOST_NOT_FOUND},
        {"empty name", gethostbyname(""), WSAHOST_NOT_FOUND},
        {"null name", gethostbyname(nullptr), WSAEFAULT},
        {"unknown address",
         [] {
             // One of the addresses of filmprinter, but without an entry in names: the lookup by
             // address does not search the address lists.
             ULONG other = inet_addr("10.1.2.4");
             return gethostbyaddr(reinterpret_cast<const char*>(&other), 4, AF_INET);
         }(),
         WSAHOST_NOT_FOUND},
        {"length 16", gethostbyaddr(reinterpret_cast<const char*>(&address), 16, AF_INET),
         WSAEAFNOSUPPORT},
        {"family 23", gethostbyaddr(reinterpret_cast<const char*>(&address), 4, 23),
         WSAEAFNOSUPPORT},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.host, nullptr);
    }
    // Looked up again because the last error now stems from the last row of the table above.
    gethostbyname("nosuchhost");
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

TEST_F(WinsockTest, EachThreadKeepsItsOwnAnswer) {
    // The pointer is kept across the other thread's lookup. With one shared answer, h_name would
    // then read "filmprinter.ward7".
    hostent* mine = gethostbyname("filmprinter");
    ASSERT_NE(mine, nullptr);
    std::string theirs;
    // Joined at once, so the other lookup has finished before theirs and mine are checked, and
    // theirs is not touched by two threads at a time.
    std::thread([&] {
        ULONG address = inet_addr("10.1.2.3");
        hostent* host = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
        // The name is copied inside the thread, since the answer belongs to that thread and must
        // not be used after it ends.
        theirs = host ? host->h_name : "";
    }).join();
    EXPECT_EQ(theirs, "filmprinter.ward7");
    EXPECT_STREQ(mine->h_name, "filmprinter");
}

TEST_F(WinsockTest, HostsFileOfTheHomeStandsInWithoutATable) {
    // Takes away the table from SetUp, so that lookups turn to the hosts file written next.
    VxPlatformSetResolverForTesting(nullptr);
    // Covers a comment line, a comment after an entry, a blank line, one name on two lines, a line
    // with a bad address, and a tab as separator.
    home.write("hosts", "# ward printers\n10.4.4.4  camera  # first\n\n10.4.4.5 camera\n"
                        "bad-address other\n10.4.4.6\tlaser extra\n");
    hostent* host = gethostbyname("CAMERA");
    ASSERT_NE(host, nullptr);
    // The addresses of both camera lines are joined in the order of the file.
    EXPECT_EQ(dotted(host, 0), "10.4.4.4");
    EXPECT_EQ(dotted(host, 1), "10.4.4.5");
    ULONG address = inet_addr("10.4.4.6");
    host = gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
    ASSERT_NE(host, nullptr);
    // Of several names on a line, the first one answers for the address.
    EXPECT_STREQ(host->h_name, "laser");
    // The line with the bad address is skipped, while the laser line after it was still read.
    EXPECT_EQ(gethostbyname("other"), nullptr);
    EXPECT_EQ(gethostbyname("filmprinter"), nullptr); // the file, not the system
}
