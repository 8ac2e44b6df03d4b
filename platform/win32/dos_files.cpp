// The native file calls on Windows (platform/dos_files.h): files opened shared, as BBSes on
// other nodes keep them open too; a replacement made beside its file, flushed, then put in
// its place by ReplaceFileW, which keeps the old file's security and attributes.
#include <string>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int max_locks = 4; // held at once: the kit holds one at a time
HANDLE lock_files[max_locks] = {nullptr, nullptr, nullptr, nullptr}; // nullptr: a free slot

bool failed_with(DWORD error) { return dos_files_failed(system_words(error)); }

dos_error error_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return dos_error::not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return dos_error::access_denied;
    case ERROR_TOO_MANY_OPEN_FILES:
        return dos_error::too_many_open;
    default:
        return dos_error::other;
    }
}

HANDLE handle_of(native_file file) { return reinterpret_cast<HANDLE>(file); }
native_file file_of(HANDLE handle) { return reinterpret_cast<native_file>(handle); }

bool is_directory(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

bool native_open_existing(const char* name, bool for_writing, native_file& file,
                          dos_error& failure)
{
    const std::wstring path = wide_name(name);
    // A directory opens as no file at all: Windows would only say access is denied.
    if (is_directory(path)) {
        failure = dos_error::not_a_file;
        return dos_files_failed("not a regular file");
    }
    const HANDLE handle = CreateFileW(path.c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                                      share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        failure = error_of(error);
        return failed_with(error);
    }
    // CON, NUL, a COM port or a pipe under a file's name is no file.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        failure = dos_error::not_a_file;
        return dos_files_failed("not a regular file");
    }
    file = file_of(handle);
    return true;
}

bool native_open_replacement(const char* name, native_file& file, std::string& target,
                             std::string& temp)
{
    std::wstring path = wide_name(name);
    if (is_directory(path))
        return dos_files_failed("not a regular file");
    const size_t separator = path.find_last_of(L"\\/:");
    const std::wstring directory =
        separator == std::wstring::npos ? L"." : path.substr(0, separator + 1);
    // The file takes the name it is replaced under: the one on disk, in the case found there.
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        FindClose(find);
        // A read-only file is one the BBS keeps as it is.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            return dos_files_failed("the file is read-only");
        path = (separator == std::wstring::npos ? L"" : directory) + found.cFileName;
    }
    target = narrow_name(path.c_str());
    wchar_t temp_path[MAX_PATH];
    // Made anew, with a name no other node's door can be given at the same time.
    if (GetTempFileNameW(directory.c_str(), L"vok", 0, temp_path) == 0)
        return failed_with(GetLastError());
    const HANDLE handle = CreateFileW(temp_path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        DeleteFileW(temp_path);
        return failed_with(error);
    }
    temp = narrow_name(temp_path);
    file = file_of(handle);
    return true;
}

int64_t native_read(native_file file, uint8_t* bytes, size_t size)
{
    DWORD n = 0;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(handle_of(file), bytes, want, &n, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return n;
}

int64_t native_read_at(native_file file, uint64_t offset, uint8_t* bytes, size_t size)
{
    // A read at an offset moves a synchronous handle's position: it is set back after it.
    LARGE_INTEGER here{};
    const LARGE_INTEGER none{};
    if (!SetFilePointerEx(handle_of(file), none, &here, FILE_CURRENT))
        return -1;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    const bool read = ReadFile(handle_of(file), bytes, want, &n, &at) != 0;
    const DWORD error = GetLastError();
    SetFilePointerEx(handle_of(file), here, nullptr, FILE_BEGIN);
    if (!read)
        return error == ERROR_HANDLE_EOF ? 0 : -1;
    return n;
}

bool native_on_disk(native_file file) { return GetFileType(handle_of(file)) == FILE_TYPE_DISK; }

bool native_seek(native_file file, uint64_t offset)
{
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_of(file), to, nullptr, FILE_BEGIN) != 0;
}

bool native_write(native_file file, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        DWORD n = 0;
        const DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        if (!WriteFile(handle_of(file), bytes, want, &n, nullptr))
            return failed_with(GetLastError());
        if (n == 0)
            return dos_files_failed("nothing could be written");
        bytes += n;
        count -= n;
    }
    return true;
}

bool native_close(native_file file)
{
    return CloseHandle(handle_of(file)) != 0 || failed_with(GetLastError());
}

bool native_replace(native_file file, const std::string& temp, const std::string& target)
{
    // On disk before it takes the old file's place, or a crash could leave it empty.
    bool kept = FlushFileBuffers(handle_of(file)) != 0 || failed_with(GetLastError());
    kept = native_close(file) && kept;
    const std::wstring from = wide_name(temp.c_str());
    const std::wstring to = wide_name(target.c_str());
    if (kept) {
        const bool replaced =
            GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES
                ? ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                               nullptr, nullptr) != 0
                : MoveFileExW(from.c_str(), to.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        kept = replaced || failed_with(GetLastError());
    }
    if (!kept)
        DeleteFileW(from.c_str());
    return kept;
}

void native_discard(native_file file, const std::string& temp)
{
    CloseHandle(handle_of(file));
    DeleteFileW(wide_name(temp.c_str()).c_str());
}

bool dos_append_line(const char* name, const char* line)
{
    std::string bytes = line;
    bytes += '\n';
    // Append access alone: each write lands whole at the end, whatever other nodes append.
    const HANDLE handle = CreateFileW(wide_name(name).c_str(), FILE_APPEND_DATA, share_all,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed_with(GetLastError());
    DWORD n = 0;
    const bool written =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!written)
        return failed_with(error);
    return n == bytes.size() || dos_files_failed("the line was cut short");
}

int dos_lock(const char* name, dos_lock_mode mode)
{
    int slot = 0;
    while (slot < max_locks && lock_files[slot] != nullptr)
        ++slot;
    if (slot == max_locks) {
        dos_files_failed("too many locks held");
        return dos_no_handle;
    }
    const std::string lock_name = std::string(name) + ".lock";
    const HANDLE handle = CreateFileW(wide_name(lock_name.c_str()).c_str(),
                                      GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failed_with(GetLastError());
        return dos_no_handle;
    }
    // A lock on the lock file's first byte, held by this handle: two handles of one door
    // exclude each other as two nodes do. It waits as long as the other holds it.
    OVERLAPPED at{};
    const DWORD flags = mode == dos_lock_mode::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!LockFileEx(handle, flags, 0, 1, 0, &at)) {
        failed_with(GetLastError());
        CloseHandle(handle);
        return dos_no_handle;
    }
    lock_files[slot] = handle;
    return slot;
}

void dos_unlock(int lock)
{
    if (lock < 0 || lock >= max_locks || lock_files[lock] == nullptr)
        return;
    CloseHandle(lock_files[lock]); // closing the handle releases its lock
    lock_files[lock] = nullptr;
}

} // namespace doorkit
