// DOS names on Windows: the system's own. A backslash (or a slash) separates directories,
// ".\" is the current directory, and every name is matched without regard to case by the
// file system itself, so a name is used as the BBS wrote it.
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_find.h"
#include "platform/win32/win32.h"

namespace doorkit {

std::wstring wide_name(const char* name)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

std::string narrow_name(const wchar_t* name)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(n - 1));
    return narrow;
}

const char* system_words(DWORD error)
{
    static char words[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, words, sizeof words, nullptr);
    if (n == 0)
        return "it failed";
    size_t end = n;
    while (end > 0 && (words[end - 1] == '\r' || words[end - 1] == '\n' ||
                       words[end - 1] == ' ' || words[end - 1] == '.'))
        --end;
    words[end] = '\0';
    return words;
}

bool dos_find_first(const char* pattern, char* name, size_t size)
{
    std::string path(pattern);
    const size_t separator = path.find_last_of("\\/:");
    const std::string directory = separator == std::string::npos ? ".\\" : path.substr(0, separator + 1);
    const std::string wanted = separator == std::string::npos ? path : path.substr(separator + 1);
    std::vector<std::string> files;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(wide_name((directory + "*").c_str()).c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Files only, as DOS finds them with no attribute asked for.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                files.push_back(narrow_name(entry.cFileName));
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return dos_found_first(std::move(files), wanted.c_str(), name, size);
}

bool dos_find_next(char* name, size_t size) { return dos_found_next(name, size); }

} // namespace doorkit
