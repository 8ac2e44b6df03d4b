// The bytes, the carrier and the end of a line on Windows. A socket is read with recv and
// written with WriteFile, which also works on a socket handle the BBS passed where send
// does not (wine); its input is watched with WSAEventSelect. A COM port has one overlapped
// read in flight, whose event the waits watch.
#include <algorithm>

#include "platform/win32/line.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

SOCKET socket_of(const line& l) { return reinterpret_cast<SOCKET>(l.handle); }

// What the caller sent, through telnet when the line speaks it, into the input ring.
void take_bytes(line& l, const uint8_t* bytes, size_t count)
{
    std::string data;
    const uint8_t* from = bytes;
    if (l.telnet != nullptr) {
        l.telnet->receive(bytes, count, data);
        l.output += l.telnet->take_output(); // answers to negotiations
        from = reinterpret_cast<const uint8_t*>(data.data());
        count = data.size();
    }
    for (size_t i = 0; i < count && l.input_count < line_input_size; ++i) {
        l.input[(l.input_start + l.input_count) % line_input_size] = from[i];
        ++l.input_count;
    }
    if (!l.output.empty())
        line_sender_wake();
}

// Room in the ring for a read, and in the output for a telnet line's answers.
size_t read_room(const line& l)
{
    if (l.telnet != nullptr && l.output.size() >= line_output_limit)
        return 0;
    return line_input_size - l.input_count;
}

void fill_socket(line& l)
{
    WSANETWORKEVENTS events{};
    WSAEnumNetworkEvents(socket_of(l), l.input_event, &events); // resets the event
    uint8_t bytes[line_input_size];
    for (size_t room = read_room(l); room > 0 && !l.broken; room = read_room(l)) {
        const int n = recv(socket_of(l), reinterpret_cast<char*>(bytes), static_cast<int>(room), 0);
        if (n > 0) {
            take_bytes(l, bytes, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
            break;
        l.broken = true; // the end of the connection, or a broken one
    }
    if ((events.lNetworkEvents & FD_CLOSE) != 0 && read_room(l) > 0) {
        // Whatever came before the close has been read: the caller is gone.
        l.broken = true;
    }
}

void start_serial_read(line& l)
{
    while (!l.read_pending && !l.broken && read_room(l) > 0) {
        ResetEvent(l.input_event);
        l.reading = OVERLAPPED{};
        l.reading.hEvent = l.input_event;
        DWORD n = 0;
        const DWORD want =
            static_cast<DWORD>(std::min(sizeof l.read_buffer, read_room(l)));
        if (ReadFile(l.handle, l.read_buffer, want, &n, &l.reading)) {
            take_bytes(l, l.read_buffer, n);
            if (n == 0)
                return; // nothing now: the timeouts make a read return at once
            continue;
        }
        if (GetLastError() == ERROR_IO_PENDING)
            l.read_pending = true;
        else
            l.broken = true;
    }
}

void fill_serial(line& l)
{
    if (l.read_pending) {
        DWORD n = 0;
        if (GetOverlappedResult(l.handle, &l.reading, &n, FALSE)) {
            l.read_pending = false;
            take_bytes(l, l.read_buffer, n);
        } else if (GetLastError() != ERROR_IO_INCOMPLETE) {
            l.read_pending = false;
            l.broken = true;
        }
    }
    start_serial_read(l);
}

} // namespace

void line_fill(line& l)
{
    if (l.broken || l.hung_up)
        return;
    if (l.transport == line_transport::socket)
        fill_socket(l);
    else
        fill_serial(l);
}

bool line_carrier(line& l)
{
    if (l.broken || l.hung_up)
        return false;
    DWORD modem = 0;
    if (l.transport == line_transport::serial && l.modem_status &&
        GetCommModemStatus(l.handle, &modem))
        return (modem & MS_RLSD_ON) != 0;
    return true;
}

bool line_has_room(const line& l) { return l.output.size() + l.writing < line_output_limit; }

fossil_line_status line_status(line& l)
{
    line_fill(l);
    const bool room = line_has_room(l);
    l.held = !room;
    return fossil_line_status{l.input_count > 0, line_carrier(l), room};
}

uint8_t line_receive(line& l)
{
    if (l.input_count == 0)
        line_fill(l);
    if (l.input_count == 0)
        return 0;
    const uint8_t byte = l.input[l.input_start];
    l.input_start = (l.input_start + 1) % line_input_size;
    --l.input_count;
    return byte;
}

size_t line_transmit(line& l, const uint8_t* bytes, size_t count)
{
    if (l.broken || l.hung_up)
        return count; // a line without carrier takes everything, as a FOSSIL's does
    const size_t used = l.output.size() + l.writing;
    const size_t taken = used >= line_output_limit ? 0 : std::min(count, line_output_limit - used);
    if (taken == 0)
        return 0;
    if (l.output.empty())
        l.output_since_us = line_clock_us();
    if (l.telnet != nullptr) {
        l.telnet->send(bytes, taken);
        l.output += l.telnet->take_output();
    } else {
        l.output.append(reinterpret_cast<const char*>(bytes), taken);
    }
    line_sender_wake();
    return taken;
}

void line_purge(line& l)
{
    if (l.transport == line_transport::serial)
        PurgeComm(l.handle, PURGE_RXCLEAR);
    // What has come is read away, through telnet so its state holds; a flood stops the
    // reading at purge_limit.
    for (size_t read = 0; read < purge_limit && !l.broken;) {
        l.input_count = 0;
        line_fill(l);
        if (l.input_count == 0)
            break;
        read += l.input_count;
    }
    l.input_count = 0;
    l.input_start = 0;
}

void line_hang_up(line& l)
{
    if (l.transport == line_transport::socket)
        shutdown(socket_of(l), SD_BOTH);
    else
        EscapeCommFunction(l.handle, CLRDTR);
    l.hung_up = true;
}

void line_release(line& l)
{
    if (l.transport == line_transport::serial && l.read_pending)
        CancelIo(l.handle);
    // A socket the BBS passed is the BBS's: only the door's handle of it is closed (closesocket
    // would end the connection for the BBS too, and fails on a passed handle under wine).
    CloseHandle(l.handle);
    if (l.input_event != nullptr)
        CloseHandle(l.input_event);
    l.handle = INVALID_HANDLE_VALUE;
    l.input_event = nullptr;
    l.open = false;
}

void line_set_speed(line& l, uint32_t bits_per_second)
{
    if (l.transport != line_transport::serial)
        return;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(l.handle, &dcb))
        return;
    dcb.BaudRate = bits_per_second;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = TRUE; // a modem's hardware flow control
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = dcb.fInX = FALSE;
    SetCommState(l.handle, &dcb);
}

bool line_write(line& l, const std::string& bytes, const std::atomic<bool>& abandon)
{
    const char* at = bytes.data();
    size_t left = bytes.size();
    while (left > 0 && !abandon) {
        DWORD n = 0;
        BOOL done;
        if (l.transport == line_transport::serial) {
            OVERLAPPED writing{};
            writing.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            done = WriteFile(l.handle, at, static_cast<DWORD>(left), &n, &writing);
            if (!done && GetLastError() == ERROR_IO_PENDING)
                done = GetOverlappedResult(l.handle, &writing, &n, TRUE);
            CloseHandle(writing.hEvent);
        } else {
            done = WriteFile(l.handle, at, static_cast<DWORD>(left), &n, nullptr);
            if (!done && GetLastError() == WSAEWOULDBLOCK) {
                // WSAEventSelect made the socket non-blocking: the caller takes nothing now.
                fd_set writable;
                FD_ZERO(&writable);
                FD_SET(socket_of(l), &writable);
                timeval a_while{0, 100'000};
                select(0, nullptr, &writable, nullptr, &a_while);
                continue;
            }
        }
        if (!done)
            return false;
        if (n > 0)
            line_write_progress = line_clock_us();
        at += n;
        left -= n;
    }
    return true;
}

} // namespace doorkit
