/*
 * Finds the socket under a WinHTTP request's connection and shuts it in both directions. It reads
 * the connection's local and remote addresses with WinHttpQueryOption. It then probes each
 * possible handle value of the process, tries every open handle as a socket, and matches both
 * addresses through getsockname and getpeername. Winsock is started only for this walk and cleaned
 * up after it, whatever the result.
 */
#include <winsock2.h>
// After winsock2.h:
#include <ws2tcpip.h>

#include <cstring>

#include "platform/windows/wine_send_after_close.h"

namespace tavrin::platform::wine_send_after_close {

namespace {

// Only family, port and address are compared; IPv6 scope and flow fields are ignored, and other
// families never match.
bool SameAddress(const sockaddr_storage& a, const SOCKADDR_STORAGE& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port &&
           std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0;
  }
  return false;
}

// Handles that are not sockets fail getsockname and are rejected here.
bool IsConnectionSocket(SOCKET candidate, const WINHTTP_CONNECTION_INFO& connection) {
  sockaddr_storage address = {};
  int length = sizeof(address);
  if (getsockname(candidate, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      !SameAddress(address, connection.LocalAddress)) {
    return false;
  }
  // getsockname overwrote length with the address size, so it is reset before getpeername.
  length = sizeof(address);
  return getpeername(candidate, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         SameAddress(address, connection.RemoteAddress);
}

}  // namespace

bool ShutDownConnectionOf(HINTERNET request) {
  WINHTTP_CONNECTION_INFO connection = {};
  connection.cbSize = sizeof(connection);
  DWORD size = sizeof(connection);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &connection, &size)) {
    return false;
  }
  WSADATA winsock = {};
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return false;
  // Handle values are multiples of 4, handed out from the lowest free one:
  // the walk stops once it has seen as many open handles as the process
  // holds, or after a long run of free values (Wine does not tell the count).
  DWORD open_handles = 0;
  // A failed count leaves 0, which the loop reads as no limit, so only the gap ends the walk.
  if (!GetProcessHandleCount(GetCurrentProcess(), &open_handles)) open_handles = 0;
  constexpr DWORD kLongestGap = 4096;
  bool found = false;
  DWORD seen = 0;
  DWORD gap = 0;
  for (ULONG_PTR value = 4;
       !found && gap < kLongestGap && (open_handles == 0 || seen < open_handles); value += 4) {
    DWORD flags = 0;
    if (!GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++gap;
      continue;
    }
    gap = 0;
    ++seen;
    const auto candidate = static_cast<SOCKET>(value);
    // A matching socket whose shutdown fails leaves found false, so the walk goes on.
    if (IsConnectionSocket(candidate, connection)) found = shutdown(candidate, SD_BOTH) == 0;
  }
  WSACleanup();
  return found;
}

}  // namespace tavrin::platform::wine_send_after_close
