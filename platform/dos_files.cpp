// The DOS file calls over a platform's native ones: a fixed table of handles, DOS text mode
// (platform/dos_text), and a text file replaced whole or not at all.
#include "platform/dos_files.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_text.h"

namespace doorkit {

namespace {

constexpr int max_files = 16;             // open at once: the kit holds one, the door a few
constexpr size_t file_buffer_size = 8192; // gathered before a write

struct dos_file {
    bool in_use;
    dos_open_mode mode;
    native_file file;
    bool failed;                      // a write went wrong: close answers false
    std::string target;               // replacing: the file the temporary becomes at close
    std::string temp;                 // replacing: the temporary beside it
    dos_reader reader;                // reading
    uint8_t buffer[file_buffer_size]; // replacing: gathered
    size_t length;                    // replacing: the bytes of buffer gathered
    bool viewed;                      // dos_view_at has moved the file to its first window
};

dos_file files[max_files];

// The window dos_view_at handed out last, read into view_buffer.
struct file_view {
    int handle = dos_no_handle; // whose window it is
    uint64_t offset = 0;        // where the window's first byte is in the file
    size_t length = 0;          // the window's bytes
};
file_view view;
uint8_t view_buffer[dos_view_size];
dos_error open_failure = dos_error::none;
const char* failure_text = "no failure"; // what dos_failure_text answers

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

void flush(dos_file& f)
{
    if (f.length > 0 && !f.failed && !native_write(f.file, f.buffer, f.length))
        f.failed = true;
    f.length = 0;
}

int64_t read_next(void* file, uint8_t* bytes, size_t size)
{
    return native_read(static_cast<dos_file*>(file)->file, bytes, size);
}

int64_t read_at(void* file, uint64_t offset, uint8_t* bytes, size_t size)
{
    return native_read_at(static_cast<dos_file*>(file)->file, offset, bytes, size);
}

dos_source source_of(dos_file& f) { return dos_source{read_next, read_at, &f}; }

// The window of a file read on: the bytes kept from `offset` and one read more behind them.
dos_view read_view(dos_file& f, int handle, uint64_t offset, size_t size)
{
    if (view.handle != handle || offset < view.offset || offset > view.offset + view.length)
        view = file_view{handle, offset, 0};
    const auto skip = static_cast<size_t>(offset - view.offset);
    std::memmove(view_buffer, view_buffer + skip, view.length - skip);
    view.offset = offset;
    view.length -= skip;
    if (view.length < size && !f.reader.at_end) {
        // Nothing read is the end for now: a file that grows has more at the next call.
        const int64_t n = read_next(&f, view_buffer + view.length, size - view.length);
        if (n < 0) {
            f.reader.failed = true;
            f.reader.at_end = true;
        } else {
            view.length += static_cast<size_t>(n);
        }
    }
    return dos_view{view_buffer, view.length};
}

int free_handle()
{
    for (int handle = 0; handle < max_files; ++handle)
        if (!files[handle].in_use)
            return handle;
    return dos_no_handle;
}

} // namespace

bool dos_files_failed(const char* text)
{
    failure_text = text;
    return false;
}

int dos_open(const char* name, dos_open_mode mode)
{
    const int handle = free_handle();
    if (handle == dos_no_handle) {
        open_failure = dos_error::too_many_open;
        dos_files_failed("Too many open files");
        return dos_no_handle;
    }
    dos_file& f = files[handle];
    f = dos_file{};
    f.mode = mode;
    open_failure = dos_error::other;
    const bool opened =
        replacing(mode)
            ? native_open_replacement(name, f.file, f.target, f.temp)
            : native_open_existing(name, mode == dos_open_mode::write_binary, f.file, open_failure);
    if (!opened) {
        f = dos_file{};
        return dos_no_handle;
    }
    dos_reader_start(f.reader, mode == dos_open_mode::read_text);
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
    if (!f->viewed) {
        // Windows are read from `offset` on, past what the handle's text reader read ahead;
        // a pipe or a device has handed out nothing yet.
        f->viewed = true;
        if (!native_seek(f->file, offset) && offset > 0) {
            f->reader.failed = true;
            f->reader.at_end = true;
        }
    }
    return read_view(*f, handle, offset, size);
}

bool dos_reads_at_hand(int handle)
{
    const dos_file* f = file_of(handle);
    return f != nullptr && reading(*f) && native_on_disk(f->file);
}

size_t dos_write(int handle, const void* data, size_t count)
{
    dos_file* f = file_of(handle);
    if (f == nullptr || reading(*f) || f->failed)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (f->mode == dos_open_mode::write_binary) {
        if (!native_write(f->file, bytes, count)) {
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
        view = file_view{};
    if (f->reader.failed)
        dos_files_failed("a read went wrong");
    bool kept = !f->failed && !f->reader.failed;
    if (replacing(f->mode)) {
        flush(*f);
        if (!f->failed)
            kept = native_replace(f->file, f->temp, f->target);
        else
            native_discard(f->file, f->temp);
    } else {
        kept = native_close(f->file) && kept;
    }
    *f = dos_file{};
    return kept;
}

const char* dos_failure_text() { return failure_text; }

void dos_files_abandon()
{
    for (dos_file& f : files)
        if (f.in_use && replacing(f.mode)) {
            native_discard(f.file, f.temp);
            f = dos_file{};
        }
}

} // namespace doorkit
