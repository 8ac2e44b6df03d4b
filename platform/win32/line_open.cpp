// Opening the caller's line on Windows: a socket handle the BBS passed (DOOR32.SYS), a COM
// port by name or by a handle the BBS passed, or a TCP connection the door makes, with
// telnet on top of any.
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/line.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

constexpr int connect_timeout_ms = 10'000; // a tcp: line that never answers

bool sockets_started()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

void say_why(char* why, size_t size, const char* text) { std::snprintf(why, size, "%s", text); }

// A COM port: 8N1 as it is set, reads that return as soon as a byte has come, DTR raised.
bool open_serial(line& l, bool overlapped)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(l.handle) != FILE_TYPE_CHAR || !GetCommState(l.handle, &dcb))
        return false;
    l.transport = line_transport::serial;
    l.overlapped = overlapped;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (overlapped) {
        // With these three a read waits for its first byte, then returns what has come.
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
        timeouts.ReadTotalTimeoutConstant = MAXDWORD - 1;
    }
    SetCommTimeouts(l.handle, &timeouts);
    DWORD modem = 0;
    l.modem_status = GetCommModemStatus(l.handle, &modem) != 0;
    EscapeCommFunction(l.handle, SETDTR);
    l.input_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return true;
}

bool watch_socket(line& l)
{
    l.input_event = WSACreateEvent();
    if (WSAEventSelect(reinterpret_cast<SOCKET>(l.handle), l.input_event, FD_READ | FD_CLOSE) != 0) {
        WSACloseEvent(l.input_event);
        l.input_event = nullptr;
        return false;
    }
    l.transport = line_transport::socket;
    return true;
}

SOCKET connect_tcp(const line_value& value, char* why, size_t size)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(value.name, value.port, &hints, &found) != 0) {
        say_why(why, size, system_words(static_cast<DWORD>(WSAGetLastError())));
        return INVALID_SOCKET;
    }
    SOCKET s = INVALID_SOCKET;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Not overlapped: WriteFile and ReadFile on it then wait as on any handle.
        s = WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                       WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET)
            continue;
        u_long nonblocking = 1;
        ioctlsocket(s, static_cast<long>(FIONBIO), &nonblocking);
        connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen));
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        FD_ZERO(&failed);
        FD_SET(s, &failed);
        timeval limit{connect_timeout_ms / 1000, 0};
        if (select(0, nullptr, &writable, &failed, &limit) == 1 && FD_ISSET(s, &writable)) {
            const BOOL on = TRUE; // keystrokes and prompts go out at once
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
            break;
        }
        say_why(why, size, "no connection");
        closesocket(s);
        s = INVALID_SOCKET;
    }
    freeaddrinfo(found);
    return s;
}

} // namespace

bool line_open(line& l, const line_value& value, char* why, size_t size)
{
    l = line{};
    say_why(why, size, "");
    if (!sockets_started() || !value.well_formed)
        return false;
    l.output.reserve(line_output_limit);
    switch (value.kind) {
    case line_kind::stdio:
        say_why(why, size, "a Windows door has no line on standard input and output");
        return false;
    case line_kind::descriptor: {
        l.handle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(value.descriptor));
        DWORD flags = 0;
        if (!GetHandleInformation(l.handle, &flags)) {
            say_why(why, size, "no such handle");
            return false;
        }
        // A shell run later does not get the caller.
        SetHandleInformation(l.handle, HANDLE_FLAG_INHERIT, 0);
        // A COM port a BBS passed was opened by the BBS, without overlapped reads.
        if (!watch_socket(l) && !open_serial(l, false)) {
            say_why(why, size, "the handle is neither a socket nor a COM port");
            return false;
        }
        break;
    }
    case line_kind::tcp: {
        const SOCKET s = connect_tcp(value, why, size);
        if (s == INVALID_SOCKET)
            return false;
        l.handle = reinterpret_cast<HANDLE>(s);
        if (!watch_socket(l)) {
            closesocket(s);
            return false;
        }
        break;
    }
    case line_kind::device: {
        // COM10 and above are reached only through the device namespace.
        std::string path = value.name;
        if (path.rfind("\\\\.\\", 0) != 0)
            path = "\\\\.\\" + path;
        l.handle = CreateFileW(wide_name(path.c_str()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (l.handle == INVALID_HANDLE_VALUE) {
            say_why(why, size, system_words(GetLastError()));
            return false;
        }
        if (!open_serial(l, true)) {
            CloseHandle(l.handle);
            say_why(why, size, "not a COM port");
            return false;
        }
        break;
    }
    }
    if (value.telnet) {
        l.telnet = std::make_unique<telnet_filter>();
        l.telnet->offer_character_mode();
        l.telnet->ask_terminal();
        l.output = l.telnet->take_output();
        l.output_since_us = line_clock_us();
    }
    l.open = true;
    return true;
}

} // namespace doorkit
