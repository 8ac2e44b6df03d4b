// DOS files on POSIX: DOS text mode on every system (its rules are the platforms' shared
// ones, platform/dos_text), DOS names, and text files replaced whole or not at all.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/dos_text.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

constexpr int max_files = 16;             // open at once: the kit holds one, the door a few
constexpr int max_locks = 4;              // held at once: the kit holds one at a time
constexpr size_t file_buffer_size = 8192; // gathered before a write

struct dos_file {
    bool in_use;
    dos_open_mode mode;
    int fd;
    bool failed;                      // a write went wrong: close answers false
    std::string final_path;           // replacing: the file the temporary becomes at close
    std::string temp_path;            // replacing: the temporary beside it
    dos_reader reader;                // reading
    uint8_t buffer[file_buffer_size]; // replacing: gathered
    size_t length;                    // replacing: the bytes of buffer gathered
    bool unmappable;                  // dos_view_at reads on into view_buffer instead
};

dos_file files[max_files];
int lock_fds[max_locks] = {-1, -1, -1, -1}; // a lock file's descriptor; -1 for a free slot

// The window dos_view_at handed out last: mapped, or bytes read into view_buffer.
struct file_view {
    int handle = dos_no_handle; // whose window it is
    bool mapped = false;
    const uint8_t* bytes = nullptr;
    uint64_t offset = 0; // where the window's first byte is in the file
    size_t length = 0;   // the window's bytes
};
file_view view;
uint8_t view_buffer[dos_view_size]; // the window of a file that cannot be mapped

dos_error open_failure = dos_error::none;
const char* failure_text = "no failure"; // what dos_failure_text answers

// Keeps the system's words for `error` and hands back false, for the failing call to return.
bool failed_with(int error)
{
    failure_text = error == 0 ? "it failed" : std::strerror(error);
    return false;
}
bool failed_as(const char* text)
{
    failure_text = text;
    return false;
}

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

dos_file* file_of(int handle)
{
    if (handle < 0 || handle >= max_files || !files[handle].in_use)
        return nullptr;
    return &files[handle];
}

bool reading(const dos_file& f)
{
    return f.mode == dos_open_mode::read_text || f.mode == dos_open_mode::read_binary;
}

bool replacing(dos_open_mode mode)
{
    return mode == dos_open_mode::replace_text || mode == dos_open_mode::replace_binary;
}

bool write_all(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return failed_as("nothing could be written");
        if (n < 0)
            return failed_with(errno);
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void flush(dos_file& f)
{
    if (f.length > 0 && !f.failed && !write_all(f.fd, f.buffer, f.length))
        f.failed = true;
    f.length = 0;
}

long read_next(void* file, uint8_t* bytes, size_t size)
{
    const int fd = static_cast<dos_file*>(file)->fd;
    for (;;) {
        const ssize_t n = read(fd, bytes, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

long read_at(void* file, uint64_t offset, uint8_t* bytes, size_t size)
{
    const int fd = static_cast<dos_file*>(file)->fd;
    for (;;) {
        const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

dos_source source_of(dos_file& f) { return dos_source{read_next, read_at, &f}; }

void end_view()
{
    if (view.mapped)
        file_unmap();
    view = file_view{};
}

// The window of a file read on: the bytes kept from `offset` and one read more behind them.
dos_view read_view(dos_file& f, int handle, uint64_t offset, size_t size)
{
    if (view.handle != handle || view.mapped || offset < view.offset ||
        offset > view.offset + view.length) {
        end_view();
        view.handle = handle;
        view.offset = offset;
    }
    const auto skip = static_cast<size_t>(offset - view.offset);
    std::memmove(view_buffer, view_buffer + skip, view.length - skip);
    view.offset = offset;
    view.length -= skip;
    if (view.length < size && !f.reader.at_end) {
        const long n = read_next(&f, view_buffer + view.length, size - view.length);
        if (n <= 0) {
            f.reader.failed = f.reader.failed || n < 0;
            f.reader.at_end = true;
        } else {
            view.length += static_cast<size_t>(n);
        }
    }
    view.bytes = view_buffer;
    return dos_view{view_buffer, view.length};
}

// The window mapped, or false where the system will not map the file.
bool map_view(dos_file& f, int handle, uint64_t offset, size_t size, dos_view& window)
{
    if (view.mapped && view.handle == handle && file_map_lost()) {
        // Cut short under the last window: the file ends there, and the bytes stay.
        f.reader.failed = true;
        const uint64_t end = view.offset + view.length;
        const uint64_t from = std::min(std::max(offset, view.offset), end);
        window = dos_view{view.bytes + (from - view.offset), static_cast<size_t>(end - from)};
        return true;
    }
    struct stat st {};
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto file_size = static_cast<uint64_t>(st.st_size);
    const size_t length =
        offset >= file_size ? 0 : static_cast<size_t>(std::min<uint64_t>(size, file_size - offset));
    // Where the size says the file ends, a file that holds more than its size says (the
    // system's own, like /proc's) is read on instead.
    uint8_t probe = 0;
    if (length < size && read_at(&f, offset + length, &probe, 1) > 0) {
        end_view();
        return false;
    }
    const uint8_t* bytes = nullptr;
    if (length > 0 && (bytes = file_map(f.fd, offset, length)) == nullptr) {
        end_view();
        return false;
    }
    if (length == 0 && view.mapped)
        file_unmap();
    view = file_view{handle, length > 0, bytes, offset, length};
    window = dos_view{bytes, length};
    return true;
}

int free_handle()
{
    for (int handle = 0; handle < max_files; ++handle)
        if (!files[handle].in_use)
            return handle;
    return dos_no_handle;
}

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

bool open_file(dos_file& f, const char* name, dos_open_mode mode)
{
    f.mode = mode;
    if (replacing(mode)) {
        f.final_path = dos_find_for_writing(name);
        if (f.final_path.empty())
            return failed_with(ENOENT);
        struct stat st {};
        if (lstat(f.final_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A link the BBS made stays a link: its target is what gets replaced.
            char* target = realpath(f.final_path.c_str(), nullptr);
            if (target == nullptr)
                return failed_with(errno);
            f.final_path = target;
            std::free(target);
        }
        if (stat(f.final_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return failed_as("not a regular file");
        // A file the door may not write is read-only, as DOS's attribute made it, and so is
        // one nobody may write even for root, who could replace it: the BBS keeps it as it is.
        if (stat(f.final_path.c_str(), &st) == 0 &&
            ((st.st_mode & 0222) == 0 || access(f.final_path.c_str(), W_OK) != 0))
            return failed_as("the file is read-only");
        f.fd = open_beside(f.final_path, f.temp_path);
        return f.fd >= 0 || failed_with(errno);
    }
    int find_error = ENOENT;
    const std::string path = dos_find(name, &find_error);
    if (path.empty()) {
        open_failure = error_of(find_error);
        return failed_with(find_error);
    }
    // Written in place: never created, never cut short. Opened without waiting, since a
    // fifo in a file's place would hold the open until somebody came to its other end.
    const int flags = mode == dos_open_mode::write_binary ? O_WRONLY : O_RDONLY;
    f.fd = open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (f.fd < 0) {
        open_failure = error_of(errno);
        return failed_with(errno);
    }
    struct stat st {};
    if (fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        open_failure = dos_error::not_a_file;
        close(f.fd);
        return failed_as("not a regular file");
    }
    fcntl(f.fd, F_SETFL, fcntl(f.fd, F_GETFL) & ~O_NONBLOCK);
    dos_reader_start(f.reader, mode == dos_open_mode::read_text);
    return true;
}

} // namespace

int dos_open(const char* name, dos_open_mode mode)
{
    const int handle = free_handle();
    if (handle == dos_no_handle) {
        open_failure = dos_error::too_many_open;
        failed_with(EMFILE);
        return dos_no_handle;
    }
    dos_file& f = files[handle];
    f = dos_file{};
    open_failure = dos_error::other;
    if (!open_file(f, name, mode)) {
        f = dos_file{};
        return dos_no_handle;
    }
    f.in_use = true;
    return handle;
}

dos_error dos_open_failure() { return open_failure; }

size_t dos_read_line(int handle, char* buffer, size_t size)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || !reading(*f))
        return 0;
    return dos_reader_line(f->reader, source_of(*f), buffer, size);
}

size_t dos_read(int handle, void* buffer, size_t count)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || !reading(*f))
        return 0;
    return dos_reader_read(f->reader, source_of(*f), buffer, count);
}

bool dos_text_ends_at(int handle, uint64_t offset)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || !reading(*f))
        return true;
    return dos_reader_ends_at(f->reader, source_of(*f), offset);
}

dos_view dos_view_at(int handle, uint64_t offset, size_t size)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || !reading(*f))
        return dos_view{nullptr, 0};
    size = std::min(size, dos_view_size);
    dos_view window{};
    if (!f->unmappable && map_view(*f, handle, offset, size, window))
        return window;
    if (!f->unmappable) {
        // Read on from here: what was mapped was never read, so the descriptor is at `offset`
        // when it can seek; a pipe or a device has handed out nothing yet.
        f->unmappable = true;
        if (lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0 && offset > 0) {
            f->reader.failed = true;
            f->reader.at_end = true;
        }
        end_view();
    }
    return read_view(*f, handle, offset, size);
}

size_t dos_write(int handle, const void* data, size_t count)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || reading(*f) || f->failed)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (f->mode == dos_open_mode::write_binary) {
        if (!write_all(f->fd, bytes, count)) {
            f->failed = true;
            return 0;
        }
        return count;
    }
    for (size_t done = 0; done < count;) {
        size_t taken = 0;
        const size_t room = file_buffer_size - f->length;
        if (f->mode == dos_open_mode::replace_binary) {
            taken = count - done < room ? count - done : room;
            std::memcpy(f->buffer + f->length, bytes + done, taken);
            f->length += taken;
        } else {
            f->length +=
                dos_text_out(bytes + done, count - done, f->buffer + f->length, room, taken);
        }
        done += taken;
        if (done < count)
            flush(*f);
    }
    return f->failed ? 0 : count;
}

bool dos_close(int handle)
{
    dos_file* f = file_of(handle);
    if (f == nullptr)
        return false;
    if (view.handle == handle)
        end_view();
    if (f->reader.failed)
        failed_as("a read went wrong");
    bool kept = !f->failed && !f->reader.failed;
    if (replacing(f->mode)) {
        flush(*f);
        // On disk before the rename, or a crash could leave an empty caller information file.
        kept = !f->failed && (fsync(f->fd) == 0 || failed_with(errno));
        kept = (close(f->fd) == 0 || failed_with(errno)) && kept;
        kept = kept &&
               (rename(f->temp_path.c_str(), f->final_path.c_str()) == 0 || failed_with(errno));
        if (!kept)
            unlink(f->temp_path.c_str());
    } else {
        kept = (close(f->fd) == 0 || failed_with(errno)) && kept;
    }
    *f = dos_file{};
    return kept;
}

const char* dos_failure_text() { return failure_text; }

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
        return n < 0 ? failed_with(error) : failed_as("the line was cut short");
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

void dos_files_abandon()
{
    for (dos_file& f : files)
        if (f.in_use && replacing(f.mode)) {
            close(f.fd);
            unlink(f.temp_path.c_str());
            f = dos_file{};
        }
}

} // namespace doorkit
