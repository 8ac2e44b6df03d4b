// The native file calls on POSIX (platform/dos_files.h): DOS names resolved as DOS would
// (dos_names), files opened without waiting, a replacement made beside its file with the
// same permissions, synced, then renamed over it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_files.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

constexpr int max_locks = 4; // held at once: the kit holds one at a time
int lock_fds[max_locks] = {-1, -1, -1, -1}; // a lock file's descriptor; -1 for a free slot

// Keeps the system's words for `error` and hands back false, for the failing call to return.
bool failed_with(int error) { return dos_files_failed(error == 0 ? "it failed" : std::strerror(error)); }

dos_error error_of(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return dos_error::not_found;
    case EACCES:
    case EPERM:
        return dos_error::access_denied;
    case EMFILE:
    case ENFILE:
        return dos_error::too_many_open;
    case EISDIR:
        return dos_error::not_a_file;
    default:
        return dos_error::other;
    }
}

int fd_of(native_file file) { return static_cast<int>(file); }

mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary file beside `path`, with the permissions and owner the file has or a new file
// would get; its descriptor, or -1.
int open_beside(const std::string& path, std::string& temp_path)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = directory + (directory.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the door's own owner is kept then.
        }
    } else {
        fchmod(fd, new_file_mode());
    }
    temp_path = name;
    return fd;
}

} // namespace

bool native_open_replacement(const char* name, native_file& file, std::string& target,
                             std::string& temp)
{
    target = dos_find_for_writing(name);
    if (target.empty())
        return failed_with(ENOENT);
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link the BBS made stays a link: its target is what gets replaced.
        char* real = realpath(target.c_str(), nullptr);
        if (real == nullptr)
            return failed_with(errno);
        target = real;
        std::free(real);
    }
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return dos_files_failed("not a regular file");
    // A file the door may not write is read-only, as DOS's attribute made it, and so is one
    // nobody may write even for root, who could replace it: the BBS keeps it as it is.
    if (stat(target.c_str(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0))
        return dos_files_failed("the file is read-only");
    const int fd = open_beside(target, temp);
    file = fd;
    return fd >= 0 || failed_with(errno);
}

bool native_open_existing(const char* name, bool for_writing, native_file& file,
                          dos_error& failure)
{
    int find_error = ENOENT;
    const std::string path = dos_find(name, &find_error);
    if (path.empty()) {
        failure = error_of(find_error);
        return failed_with(find_error);
    }
    // Opened without waiting, since a fifo in a file's place would hold the open until
    // somebody came to its other end.
    const int fd = open(path.c_str(), (for_writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = error_of(errno);
        return failed_with(errno);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        failure = dos_error::not_a_file;
        close(fd);
        return dos_files_failed("not a regular file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = fd;
    return true;
}

int64_t native_read(native_file file, uint8_t* bytes, size_t size)
{
    for (;;) {
        const ssize_t n = read(fd_of(file), bytes, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

int64_t native_read_at(native_file file, uint64_t offset, uint8_t* bytes, size_t size)
{
    for (;;) {
        const ssize_t n = pread(fd_of(file), bytes, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool native_write(native_file file, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd_of(file), bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return dos_files_failed("nothing could be written");
        if (n < 0)
            return failed_with(errno);
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool native_close(native_file file) { return close(fd_of(file)) == 0 || failed_with(errno); }

bool native_on_disk(native_file file)
{
    struct stat st {};
    return fstat(fd_of(file), &st) == 0 && S_ISREG(st.st_mode);
}

bool native_seek(native_file file, uint64_t offset)
{
    return lseek(fd_of(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool native_replace(native_file file, const std::string& temp, const std::string& target)
{
    // On disk before the rename, or a crash could leave an empty caller information file.
    bool kept = fsync(fd_of(file)) == 0 || failed_with(errno);
    kept = native_close(file) && kept;
    kept = kept && (rename(temp.c_str(), target.c_str()) == 0 || failed_with(errno));
    if (!kept)
        unlink(temp.c_str());
    return kept;
}

void native_discard(native_file file, const std::string& temp)
{
    close(fd_of(file));
    unlink(temp.c_str());
}

bool dos_append_line(const char* name, const char* line)
{
    // A name no DOS program wrote is a POSIX path as the sysop gave it.
    std::string path = dos_find_for_writing(name);
    if (path.empty())
        path = name;
    std::string bytes = line;
    bytes += '\n';
    // Never waits: a fifo with no reader fails the open, one that is full the write, and the
    // door goes on with its caller either way.
    const int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return failed_with(errno);
    // One write: O_APPEND puts it whole at the end, whatever other nodes append meanwhile.
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    const int error = errno;
    close(fd);
    if (n != static_cast<ssize_t>(bytes.size()))
        return n < 0 ? failed_with(error) : dos_files_failed("the line was cut short");
    return true;
}

int dos_lock(const char* name, dos_lock_mode mode)
{
    int slot = 0;
    while (slot < max_locks && lock_fds[slot] >= 0)
        ++slot;
    if (slot == max_locks) {
        failed_with(ENOLCK);
        return dos_no_handle;
    }
    const std::string lock_name = std::string(name) + ".lock";
    const std::string path = dos_find_for_writing(lock_name.c_str());
    if (path.empty()) {
        failed_with(ENOENT);
        return dos_no_handle;
    }
    // Every node's door may run as another user of the board's group.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        failed_with(errno);
        return dos_no_handle;
    }
    // flock locks the open file, not the process: two handles of one door exclude each other
    // as two nodes do. A signal may cut the wait short; it goes on.
    const int operation = mode == dos_lock_mode::exclusive ? LOCK_EX : LOCK_SH;
    while (flock(fd, operation) != 0) {
        if (errno != EINTR) {
            failed_with(errno);
            close(fd);
            return dos_no_handle;
        }
    }
    lock_fds[slot] = fd;
    return slot;
}

void dos_unlock(int lock)
{
    if (lock < 0 || lock >= max_locks || lock_fds[lock] < 0)
        return;
    close(lock_fds[lock]); // closing the one descriptor releases the lock
    lock_fds[lock] = -1;
}

} // namespace doorkit
