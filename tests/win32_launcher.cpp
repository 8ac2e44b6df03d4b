// A Windows BBS in miniature, for the end-to-end tests under wine: it takes one caller, writes
// DOOR32.SYS in the node directory as a Windows BBS does, runs the door with the caller's
// handle inherited, and tells its exit code.
//
//   win32_launcher [--port N] [--serial COMn] [--minutes N] [--env NAME=VALUE]... NODE DOOR [ARG]...
//
// By default it listens on 127.0.0.1 port N (0 or none: a port of the system's choice),
// writes "port N" on standard output, and the first caller to connect is the door's, as a
// telnet socket (comm type 2). With --serial it opens that COM port instead and passes it
// (comm type 1). %H in an argument or a --env value is the handle, as BBSes expand it. When
// the door has ended, a socket caller gets "Back at the BBS." and is let go, and "exit N" is
// written; N is the launcher's own exit code too. 125 and a line on standard error: the
// launcher itself failed.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int failed = 125;
constexpr DWORD caller_wait_ms = 60'000; // a test that never connects does not hold us
constexpr char back_at_the_bbs[] = "\r\nBack at the BBS.\r\n";

struct options {
    int port = 0;
    std::string serial; // empty: a socket caller
    int minutes = 45;
    std::vector<std::string> env;
    std::string node;
    std::vector<std::string> door; // the program and its arguments
};

int fail(const char* what)
{
    std::fprintf(stderr, "win32_launcher: %s (error %lu)\n", what, GetLastError());
    return failed;
}

// Written whole and unconverted, so the tests read exactly these bytes.
void say(const std::string& text)
{
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &n,
              nullptr);
}

bool parse(int argc, char** argv, options& o)
{
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string name = argv[i];
        if (name == "--port")
            o.port = std::atoi(argv[i + 1]);
        else if (name == "--serial")
            o.serial = argv[i + 1];
        else if (name == "--minutes")
            o.minutes = std::atoi(argv[i + 1]);
        else if (name == "--env")
            o.env.emplace_back(argv[i + 1]);
        else
            return false;
    }
    if (argc - i < 2)
        return false;
    o.node = argv[i++];
    for (; i < argc; ++i)
        o.door.emplace_back(argv[i]);
    return true;
}

std::string expand(std::string text, const std::string& handle)
{
    for (size_t at = text.find("%H"); at != std::string::npos; at = text.find("%H", at)) {
        text.replace(at, 2, handle);
        at += handle.size();
    }
    return text;
}

// The first caller on 127.0.0.1, or INVALID_SOCKET.
SOCKET accept_caller(int port)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return INVALID_SOCKET;
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    int length = sizeof address;
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return INVALID_SOCKET;
    say("port " + std::to_string(ntohs(address.sin_port)) + "\n");
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval limit{caller_wait_ms / 1000, 0};
    SOCKET caller = INVALID_SOCKET;
    if (select(0, &readable, nullptr, nullptr, &limit) == 1)
        caller = accept(listener, nullptr, nullptr);
    closesocket(listener);
    return caller;
}

// The COM port as a BBS holds it for a modem caller: 8N1, DTR up, inheritable.
HANDLE open_serial(const std::string& name)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const std::string path = "\\\\.\\" + name;
    const HANDLE port = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited,
                                    OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return port;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    SetCommState(port, &dcb);
    return port;
}

bool write_door32_sys(const options& o, int comm_type, const std::string& handle)
{
    const std::string lines[] = {std::to_string(comm_type),
                                 handle,
                                 "115200",
                                 "Mystic 1.12 A48",
                                 "17",
                                 "JOHN SMITH",
                                 "JOHNNY",
                                 "100",
                                 std::to_string(o.minutes),
                                 "1",
                                 "1"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const std::string path = o.node + "\\DOOR32.SYS";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

std::string quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    for (char c : arg)
        out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// A copy of one of our standard handles that the door inherits, or the handle as it is.
HANDLE inherited(DWORD which)
{
    const HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own == nullptr || own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return own;
    return copy;
}

} // namespace

int main(int argc, char** argv)
{
    options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: win32_launcher [--port N] [--serial COMn] [--minutes N] "
                             "[--env NAME=VALUE]... NODE DOOR [ARG]...\n");
        return failed;
    }
    SOCKET caller = INVALID_SOCKET;
    HANDLE line;
    if (o.serial.empty()) {
        caller = accept_caller(o.port);
        if (caller == INVALID_SOCKET)
            return fail("no caller");
        line = reinterpret_cast<HANDLE>(caller);
        if (!SetHandleInformation(line, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            return fail("the caller's socket cannot be inherited");
    } else {
        line = open_serial(o.serial);
        if (line == INVALID_HANDLE_VALUE)
            return fail("the COM port does not open");
    }
    const std::string handle = std::to_string(reinterpret_cast<uintptr_t>(line));
    if (!write_door32_sys(o, o.serial.empty() ? 2 : 1, handle))
        return fail("DOOR32.SYS cannot be written");

    for (const std::string& setting : o.env) {
        const std::string value = expand(setting, handle);
        const size_t equals = value.find('=');
        if (equals == std::string::npos || equals == 0)
            return fail("--env takes NAME=VALUE");
        SetEnvironmentVariableA(value.substr(0, equals).c_str(), value.c_str() + equals + 1);
    }
    std::string command;
    for (const std::string& arg : o.door)
        command += (command.empty() ? "" : " ") + quoted(expand(arg, handle));

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inherited(STD_INPUT_HANDLE);
    start.hStdOutput = inherited(STD_OUTPUT_HANDLE);
    start.hStdError = inherited(STD_ERROR_HANDLE);
    PROCESS_INFORMATION door{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        o.node.c_str(), &start, &door))
        return fail("the door does not start");
    CloseHandle(door.hThread);
    WaitForSingleObject(door.hProcess, INFINITE);
    DWORD code = failed;
    GetExitCodeProcess(door.hProcess, &code);
    CloseHandle(door.hProcess);

    // The BBS takes the caller back, which it can only where the door left the line open;
    // here the call ends after that.
    if (caller != INVALID_SOCKET) {
        send(caller, back_at_the_bbs, sizeof back_at_the_bbs - 1, 0);
        shutdown(caller, SD_BOTH);
        closesocket(caller);
    } else {
        CloseHandle(line);
    }
    say("exit " + std::to_string(code) + "\n");
    return static_cast<int>(code);
}
