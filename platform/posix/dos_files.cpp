// DOS files on POSIX: DOS text mode on every system (CR dropped and a closing Ctrl-Z the
// end when read, CR LF written), DOS names, and text files replaced whole or not at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>

#include "platform/dos.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/posix.h"

namespace {

constexpr int max_files = 16;             // open at once: the kit holds one, the door a few
constexpr size_t file_buffer_size = 8192; // read ahead, or gathered before a write
constexpr uint8_t ctrl_z = 0x1A;          // DOS text files may end with it; see ends_text
constexpr size_t look_ahead_size = 4096;  // read past a block to see whether a Ctrl-Z ends it

struct dos_file {
    bool in_use;
    dos_open_mode mode;
    int fd;
    bool failed;            // a read or write went wrong: close answers false
    bool at_end;            // reading: the end of the file, or its Ctrl-Z, was reached
    uint64_t read_offset;   // reading: where the next read(2) starts in the file
    uint64_t ordinary_until; // reading: every Ctrl-Z before this offset is an ordinary byte
    std::string final_path; // replace_text: the file the temporary becomes at close
    std::string temp_path;  // replace_text: the temporary beside it
    uint8_t buffer[file_buffer_size];
    size_t start, length;   // reading: the unread bytes of buffer; writing: length gathered
};

dos_file files[max_files];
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

bool tail_byte(uint8_t c) { return c == ctrl_z || c == '\r' || c == '\n'; }

// Whether the Ctrl-Z at bytes[at], of a block just read that ends at `read_offset`, ends the
// text: only where nothing but Ctrl-Z, CR and LF follow it to the end of the file. Anywhere
// else it is a byte of a line (an upload named with one must not hide the rest of a log).
// Where the block says nothing, the rest of the file is looked at without moving on in it.
bool ends_text(dos_file& f, const uint8_t* bytes, size_t at, size_t length)
{
    const uint64_t block_offset = f.read_offset - length;
    if (block_offset + at < f.ordinary_until)
        return false;
    for (size_t i = at + 1; i < length; ++i)
        if (!tail_byte(bytes[i])) {
            f.ordinary_until = block_offset + i;
            return false;
        }
    static uint8_t ahead[look_ahead_size];
    uint64_t offset = f.read_offset;
    for (;;) {
        const ssize_t n = pread(f.fd, ahead, sizeof ahead, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file; or a file that cannot be looked ahead in, which ends at its
        // Ctrl-Z as DOS files always did.
        if (n <= 0)
            return true;
        for (ssize_t i = 0; i < n; ++i)
            if (!tail_byte(ahead[i])) {
                f.ordinary_until = offset + static_cast<uint64_t>(i);
                return false;
            }
        offset += static_cast<uint64_t>(n);
    }
}

// DOS text mode in place on a block just read: carriage returns dropped, nothing from a
// closing Ctrl-Z on. The length kept.
size_t as_text(dos_file& f, uint8_t* bytes, size_t length)
{
    size_t kept = 0;
    size_t i = 0;
    while (i < length) {
        size_t stop = length;
#if defined(__SSE2__)
        // Sixteen bytes at a time while none of them is a carriage return or a Ctrl-Z: most
        // of a log's bytes take this way.
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i eof = _mm_set1_epi8(static_cast<char>(ctrl_z));
        for (; i + 16 <= length; i += 16, kept += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i special =
                _mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, eof));
            if (_mm_movemask_epi8(special) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + kept), chunk);
        }
        stop = i + 16 <= length ? i + 16 : length;
#endif
        for (; i < stop; ++i) {
            const uint8_t c = bytes[i];
            if (c == ctrl_z && ends_text(f, bytes, i, length)) {
                f.at_end = true;
                return kept;
            }
            bytes[kept] = c;
            kept += c != '\r';
        }
    }
    return kept;
}

// Reads the next bytes into the buffer; false when nothing more is to be had.
bool fill(dos_file& f)
{
    while (f.start == f.length) {
        if (f.at_end)
            return false;
        f.start = f.length = 0;
        const ssize_t n = read(f.fd, f.buffer, file_buffer_size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            f.failed = n < 0 && !failed_with(errno);
            f.at_end = true;
            return false;
        }
        f.length = static_cast<size_t>(n);
        f.read_offset += f.length;
        if (f.mode == dos_open_mode::read_text)
            f.length = as_text(f, f.buffer, f.length);
    }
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
    if (mode == dos_open_mode::replace_text) {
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
    if (f == nullptr || !reading(*f) || size == 0)
        return 0;
    size_t n = 0;
    while (n + 1 < size && fill(*f)) {
        const uint8_t c = f->buffer[f->start++];
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n;
}

size_t dos_read(int handle, void* buffer, size_t count)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || !reading(*f))
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t n = 0;
    // A large read goes straight into the caller's buffer, without a copy through ours.
    while (n < count && f->start == f->length && !f->at_end && count - n >= file_buffer_size) {
        const ssize_t got = read(f->fd, out + n, count - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            f->failed = got < 0 && !failed_with(errno);
            f->at_end = true;
            break;
        }
        const auto length = static_cast<size_t>(got);
        f->read_offset += length;
        n += f->mode == dos_open_mode::read_text ? as_text(*f, out + n, length) : length;
    }
    while (n < count && fill(*f)) {
        const size_t chunk = std::min(count - n, f->length - f->start);
        std::memcpy(out + n, f->buffer + f->start, chunk);
        f->start += chunk;
        n += chunk;
    }
    return n;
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
    for (size_t i = 0; i < count; ++i) {
        if (f->length + 2 > file_buffer_size)
            flush(*f);
        if (bytes[i] == '\n')
            f->buffer[f->length++] = '\r';
        f->buffer[f->length++] = bytes[i];
    }
    return f->failed ? 0 : count;
}

bool dos_close(int handle)
{
    dos_file* f = file_of(handle);
    if (f == nullptr)
        return false;
    bool kept = !f->failed;
    if (f->mode == dos_open_mode::replace_text) {
        flush(*f);
        // On disk before the rename, or a crash could leave an empty caller information file.
        kept = !f->failed && (fsync(f->fd) == 0 || failed_with(errno));
        kept = (close(f->fd) == 0 || failed_with(errno)) && kept;
        kept = kept && (rename(f->temp_path.c_str(), f->final_path.c_str()) == 0 || failed_with(errno));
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
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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

void dos_files_abandon()
{
    for (dos_file& f : files)
        if (f.in_use && f.mode == dos_open_mode::replace_text) {
            close(f.fd);
            unlink(f.temp_path.c_str());
            f = dos_file{};
        }
}
