#pragma once

// The WinINet calls the plug-in uses, over libcurl. Closing a handle from another thread makes a
// pending InternetOpenUrlW (closing its internet handle) or InternetReadFile (closing the URL handle)
// return FALSE at once. Redirects are followed as WinINet does, unless the request asks for
// INTERNET_FLAG_NO_AUTO_REDIRECT: then the redirect itself is the response (HTTP_QUERY_LOCATION).
#include "WinTypes.h"

#include <functional>

typedef void *HINTERNET;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_OPTION_PROXY_USERNAME 43
#define INTERNET_OPTION_PROXY_PASSWORD 44
// Options of this layer: the trust anchor (a PEM file, wide path) for https, and https only
// (a DWORD, also for redirects).
#define INTERNET_OPTION_CA_FILE 0x7F000001
#define INTERNET_OPTION_HTTPS_ONLY 0x7F000002
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_LOCATION 33

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
BOOL InternetSetOptionW(HINTERNET internet, DWORD option, const void *buffer, DWORD length);
// Returns once the final response's headers arrived; null when no response came.
HINTERNET InternetOpenUrlW(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);
// The header's text (wide, terminated). A null buffer or one too small: FALSE and the size in bytes.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void *buffer, DWORD *bufferLength, DWORD *index);
// TRUE with 0 bytes at the normal end of the data; FALSE on an error or when the handle was closed.
BOOL InternetReadFile(HINTERNET request, void *buffer, DWORD toRead, DWORD *read);
BOOL InternetCloseHandle(HINTERNET handle);

#define NETWORK_ALIVE_LAN 0x1
// TRUE when an interface other than loopback is up (BRASKO_NETWORK_ALIVE=1 counts loopback too).
BOOL IsNetworkAlive(DWORD *flags);
// Replaces the probe behind IsNetworkAlive (null restores it).
void SetNetworkAliveProbe(std::function<bool()> probe);
