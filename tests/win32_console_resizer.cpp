// A test program: runs a program on this console and, whenever the file named first holds
// "COLUMNS ROWS", gives the console's window and active buffer (the program's) that size, as
// the console does when the sysop drags its window's corner; the file is then renamed to
// NAME.done. Wine's console on a terminal never changes its size by itself. Ends with the
// program's exit code.
//
//     win32_console_resizer SIZE_FILE PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The window first where it shrinks, the buffer first where it grows: a window never exceeds
// its buffer. The program refits its buffer to its window on the size event of each step, so
// the steps are made again until the window has the size asked for.
bool resize(SHORT columns, SHORT rows)
{
    HANDLE out = CreateFileW(L"CONOUT$",
                             GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr,
                             OPEN_EXISTING,
                             0,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    bool done = false;
    for (int attempt = 0; attempt < 50 && !done; ++attempt) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(out, &info);
        const COORD larger{info.dwSize.X > columns ? info.dwSize.X : columns,
                           info.dwSize.Y > rows ? info.dwSize.Y : rows};
        SetConsoleScreenBufferSize(out, larger);
        SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleWindowInfo(out, TRUE, &window);
        SetConsoleScreenBufferSize(out, COORD{columns, rows});
        Sleep(20);
        GetConsoleScreenBufferInfo(out, &info);
        done = info.srWindow.Right - info.srWindow.Left + 1 == columns &&
               info.srWindow.Bottom - info.srWindow.Top + 1 == rows;
    }
    CloseHandle(out);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: win32_console_resizer SIZE_FILE PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    std::string command;
    for (int i = 2; i < argc; ++i)
        command += std::string(i > 2 ? " \"" : "\"") + argv[i] + "\"";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr,
                        command.data(),
                        nullptr,
                        nullptr,
                        FALSE,
                        0,
                        nullptr,
                        nullptr,
                        &start,
                        &child)) {
        std::fprintf(stderr, "win32_console_resizer: cannot run %s\n", argv[2]);
        return 126;
    }
    const std::string size_file = argv[1];
    while (WaitForSingleObject(child.hProcess, 20) == WAIT_TIMEOUT) {
        std::FILE* file = std::fopen(size_file.c_str(), "r");
        if (file == nullptr)
            continue;
        int columns = 0, rows = 0;
        const bool read = std::fscanf(file, "%d %d", &columns, &rows) == 2;
        std::fclose(file);
        if (read && resize(static_cast<SHORT>(columns), static_cast<SHORT>(rows)))
            MoveFileExA(
                size_file.c_str(), (size_file + ".done").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    return static_cast<int>(code);
}
