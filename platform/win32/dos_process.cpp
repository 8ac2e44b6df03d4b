// The process side of DOS on Windows: the environment, the current directory, running the
// sysop's shell in the console, and the end of the program.
//
// The shell hotkey gives a shell on the BBS machine: so, as on POSIX, a command processor is
// only named where the sysop allowed it with DOOR_SHELL=1 and the console is drawn. It is
// COMSPEC, else cmd.exe.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/sysop_console.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

HANDLE console_handle(const wchar_t* name)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherited, OPEN_EXISTING, 0, nullptr);
}

// Starts `program` on the console with the console as its standard streams and no other
// handle of the door's: the caller's socket, inherited from the BBS, stays out of the shell.
HANDLE start_shell(const char* program)
{
    const HANDLE input = console_handle(L"CONIN$");
    const HANDLE output = console_handle(L"CONOUT$");
    HANDLE given[] = {input, output};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string space(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(space.data());
    PROCESS_INFORMATION process{};
    bool started = false;
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE &&
        InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given,
                                  sizeof given, nullptr, nullptr)) {
        STARTUPINFOEXW start{};
        start.StartupInfo.cb = sizeof start;
        start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        start.StartupInfo.hStdInput = input;
        start.StartupInfo.hStdOutput = output;
        start.StartupInfo.hStdError = output;
        start.lpAttributeList = attributes;
        // Quoted whole: a COMSPEC in "C:\Program Files" is one program, not two words.
        std::wstring command = L"\"" + wide_name(program) + L"\"";
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                 EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                 &start.StartupInfo, &process) != 0;
        DeleteProcThreadAttributeList(attributes);
    }
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (output != INVALID_HANDLE_VALUE)
        CloseHandle(output);
    if (!started)
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace

bool dos_get_directory(char* buffer, size_t size)
{
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    return n > 0 && n < size;
}

bool dos_set_directory(const char* path)
{
    return SetCurrentDirectoryW(wide_name(path).c_str()) != 0;
}

char dos_path_separator() { return '\\'; }

// The spelling on disk comes from the open file itself: Windows finds names blind to case.
bool dos_true_name(const char* name, char* buffer, size_t size)
{
    const HANDLE file = CreateFileW(wide_name(name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    wchar_t path[MAX_PATH + 8];
    const DWORD n = GetFinalPathNameByHandleW(file, path, MAX_PATH + 8, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    if (n == 0 || n >= MAX_PATH + 8)
        return false;
    const wchar_t* shown = path;
    if (std::wcsncmp(shown, L"\\\\?\\UNC\\", 8) == 0) {
        path[6] = L'\\'; // \\?\UNC\server\share is \\server\share
        shown = path + 6;
    } else if (std::wcsncmp(shown, L"\\\\?\\", 4) == 0) {
        shown = path + 4;
    }
    const std::string narrow = narrow_name(shown);
    if (narrow.empty() || narrow.size() + 1 > size)
        return false;
    std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
    return true;
}

const char* dos_getenv(const char* name) { return std::getenv(name); }

const char* dos_shell_program()
{
    if (!shell_allowed())
        return nullptr;
    terminal_settle();
    if (!terminal_drawn())
        return nullptr;
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr && *comspec != '\0' ? comspec : "cmd.exe";
}

bool dos_end_requested() { return end_requested(); }

// cmd.exe started with no arguments is interactive already.
bool dos_run(const char* program)
{
    // Without the sysop's console the program would have nowhere to run.
    if (!terminal_drawn())
        return false;
    lines_flush();
    std::fflush(nullptr);
    terminal_suspend();
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        WriteFile(console, shell_way_back, sizeof shell_way_back - 1, &n, nullptr);
        CloseHandle(console);
    }
    // Ctrl-C in the shell is the shell's, not the door's.
    end_request_hold(true);
    const HANDLE shell = start_shell(program);
    if (shell != nullptr) {
        const waiting_on_lines waiting;
        WaitForSingleObject(shell, INFINITE);
        CloseHandle(shell);
    }
    end_request_hold(false);
    terminal_resume();
    return shell != nullptr;
}

void dos_exit(int code)
{
    dos_files_abandon();
    lines_close_all();
    terminal_close();
    std::fflush(nullptr);
    std::exit(code & 0xFF);
}

} // namespace doorkit
