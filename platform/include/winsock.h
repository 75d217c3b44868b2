// Winsock 1.1 of the stand-in platform: start-up and clean-up, dotted
// addresses and the two host lookups, over the system's resolver
// (getaddrinfo, getnameinfo). A program or test can put a table of its own
// in the resolver's place (vxplatform/resolver.h). Never include it beside
// <netdb.h>: both declare struct hostent.
#pragma once

#include <windef.h>
#include <winbase.h>

#ifndef MAKEWORD
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | (((WORD)((BYTE)(hi))) << 8)))
#endif

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
} WSADATA, *LPWSADATA;

// The answer of a lookup: valid on the calling thread until its next lookup.
struct hostent {
    char* h_name;       // the official name
    char** h_aliases;   // null-terminated; empty here
    short h_addrtype;   // AF_INET
    short h_length;     // 4
    char** h_addr_list; // null-terminated list of h_length-byte addresses
};
#define h_addr h_addr_list[0]

#define AF_INET 2
#define INADDR_NONE 0xFFFFFFFFu

#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEAFNOSUPPORT 10047
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSANO_DATA 11004

// Version 1.0 to 2.2; answers 0, or the error (WSASYSNOTREADY when the
// stand-in's network service is switched off). Each success must be
// matched by one WSACleanup.
VXPLATFORM_API int WSAStartup(WORD versionRequested, LPWSADATA data);
// 0, or SOCKET_ERROR (-1) with WSANOTINITIALISED when nothing was started.
VXPLATFORM_API int WSACleanup();
VXPLATFORM_API int WSAGetLastError();

// "a.b.c.d" (each part decimal, 0 to 255) in network byte order: the
// address's first byte lowest. INADDR_NONE for anything else.
VXPLATFORM_API ULONG inet_addr(const char* text);

// Null with the thread's Winsock error when nothing is found, when Winsock
// was not started, or for a family other than AF_INET or a length other
// than 4.
VXPLATFORM_API struct hostent* gethostbyaddr(const char* address, int length, int type);
VXPLATFORM_API struct hostent* gethostbyname(const char* name);
