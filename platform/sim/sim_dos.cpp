// The simulated DOS: files in memory, read through the platforms' one text mode; the
// directory, the environment and programs run as the test sets them; the end captured.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dos.h"
#include "platform/dos_find.h"
#include "platform/dos_text.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_machine.h"

namespace doorkit {

namespace {

// Serves file calls from sim().files, a map keyed by the upper-cased name without any leading
// ".\". An open claims a slot in open_files, whose index is the handle, and a reader gets its own
// copy of the data. A replacement gathers its bytes in the slot and reaches the map only at a
// successful dos_close, while write_binary changes the map as it goes. sim().faults decides what
// fails, and sim() also gathers the counts and lists of what was done. open_failure and
// failure_text keep the cause of the latest failure.
std::string file_key(const char* name)
{
    while (name[0] == '.' && name[1] == '\\')
        name += 2;
    std::string key(name);
    // The cast to unsigned char matters: toupper is undefined for the negative values a plain char
    // can hold above 0x7F.
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// One slot of the table. A value-initialised open_file is a free slot, so assigning open_file{}
// both releases the handle and drops the gathered bytes.
struct open_file {
    bool in_use;
    dos_open_mode mode;
    std::string key;
    std::string name;
    std::string data;  // reading: the bytes on disk when opened; replacing: gathered
    size_t position;   // reading: where the next read starts; write_binary: the next write
    size_t readable;   // reading: the bytes before a read error, data.size() for none
    bool failed;       // a write failed: a replacement is not kept
    dos_reader reader; // reading
};

constexpr int max_open_files = 8;
open_file open_files[max_open_files];
dos_error open_failure = dos_error::none;
const char* failure_text = "no failure"; // what dos_failure_text answers

// The words a system gives for each cause of a failed open.
int open_failed()
{
    // open_failure must be set before the call. Deriving the words from it here keeps
    // dos_open_failure and dos_failure_text in step.
    switch (open_failure) {
    case dos_error::not_found:
        failure_text = "No such file or directory";
        break;
    case dos_error::access_denied:
        failure_text = "Permission denied";
        break;
    case dos_error::too_many_open:
        failure_text = "Too many open files";
        break;
    case dos_error::not_a_file:
        failure_text = "not a regular file";
        break;
    default:
        failure_text = "Input/output error";
        break;
    }
    return dos_no_handle;
}

// Null for a handle out of range or already closed. Slots are reused, so an old handle kept after
// its close may name a newer file.
open_file* handle_file(int handle)
{
    if (handle < 0 || handle >= max_open_files || !open_files[handle].in_use)
        return nullptr;
    return &open_files[handle];
}

bool reading(const open_file& file)
{
    return file.mode == dos_open_mode::read_text || file.mode == dos_open_mode::read_binary;
}

bool replacing(dos_open_mode mode)
{
    return mode == dos_open_mode::replace_text || mode == dos_open_mode::replace_binary;
}

// The bytes of `file` from `offset` on, up to a read error the test asked for.
int64_t read_from(const open_file& file, uint64_t offset, uint8_t* bytes, size_t size)
{
    // The offset is checked in 64 bits before it is narrowed, so the subtraction below cannot
    // wrap. With 100 bytes and an error after 60, reading 20 at 50 gives 10, and reading at 60
    // gives -1; without the error, reading at 100 gives 0, the plain end.
    if (offset >= file.readable)
        return file.readable < file.data.size() ? -1 : 0;
    const size_t n = std::min(size, file.readable - static_cast<size_t>(offset));
    std::memcpy(bytes, file.data.data() + offset, n);
    return static_cast<int64_t>(n);
}

// The sequential half of the source: position moves only when bytes were delivered, so a read at
// the end or at an error gives the same answer when repeated. read_at leaves position alone.
int64_t read_next(void* file, uint8_t* bytes, size_t size)
{
    open_file& f = *static_cast<open_file*>(file);
    const int64_t n = read_from(f, f.position, bytes, size);
    if (n > 0)
        f.position += static_cast<size_t>(n);
    return n;
}

int64_t read_at(void* file, uint64_t offset, uint8_t* bytes, size_t size)
{
    return read_from(*static_cast<const open_file*>(file), offset, bytes, size);
}

// The source points at the slot itself, so the advance of position outlives the source, which is
// built afresh for each call.
dos_source source_of(open_file& file) { return dos_source{read_next, read_at, &file}; }

} // namespace

void sim_dos_reset()
{
    // A replacement still open here is dropped without reaching sim().files.
    for (open_file& file : open_files)
        file = open_file{};
    open_failure = dos_error::none;
    failure_text = "no failure";
}

// Overwrites an entry with the same key, spelling included. Handles already reading the old
// contents keep their copy.
void sim_put_file(const std::string& name, std::string data)
{
    sim().files[file_key(name.c_str())] = sim_file{name, std::move(data)};
}

// Null means no such file, as distinct from an empty one. The pointer is into the map's entry and
// lasts no longer than that entry.
const std::string* sim_file_data(const std::string& name)
{
    auto found = sim().files.find(file_key(name.c_str()));
    return found == sim().files.end() ? nullptr : &found->second.data;
}

// The order decides what a test sees: with no free slot the attempt is not listed in files_opened,
// but one refused by a fault or a missing file is. The slot is claimed only after the faults have
// been passed.
int dos_open(const char* name, dos_open_mode mode)
{
    int handle = 0;
    while (handle < max_open_files && open_files[handle].in_use)
        ++handle;
    if (handle == max_open_files) {
        open_failure = dos_error::too_many_open;
        return open_failed();
    }

    sim().files_opened.push_back(name);
    const std::string key = file_key(name);
    // Entries are compared with the key, so they must be written as file_key gives them: upper
    // case, no leading ".\".
    const std::vector<std::string>& unopenable = sim().faults.unopenable;
    if (std::find(unopenable.begin(), unopenable.end(), key) != unopenable.end()) {
        open_failure = dos_error::not_found;
        return open_failed();
    }
    auto fails = sim().faults.open_errors.find(key);
    if (fails != sim().faults.open_errors.end()) {
        open_failure = fails->second;
        return open_failed();
    }
    if (sim().faults.read_only && (mode == dos_open_mode::write_binary || replacing(mode))) {
        open_failure = dos_error::access_denied;
        return open_failed();
    }
    auto existing = sim().files.find(key);
    open_file& file = open_files[handle];
    file = open_file{};
    file.in_use = true;
    file.mode = mode;
    file.key = key;
    file.name = name;
    switch (mode) {
    case dos_open_mode::read_text:
    case dos_open_mode::read_binary:
    case dos_open_mode::write_binary:
        if (existing == sim().files.end()) {
            // The slot was claimed above; without giving it back, each failed open would use up
            // one of the eight.
            file = open_file{};
            open_failure = dos_error::not_found;
            return open_failed();
        }
        file.name = existing->second.name;
        if (reading(file)) {
            file.data = existing->second.data;
            auto error = sim().faults.read_fails_after.find(key);
            const bool told = error != sim().faults.read_fails_after.end();
            // A limit at or past the end means no error: for 100 bytes, a limit of 150 becomes
            // 100, which equals data.size() and reads as a normal end.
            file.readable = told ? std::min(error->second, file.data.size()) : file.data.size();
            dos_reader_start(file.reader, mode == dos_open_mode::read_text);
        }
        break;
    case dos_open_mode::replace_text:
    case dos_open_mode::replace_binary:
        // Replacing keeps the spelling already stored; only a new file takes the name as the
        // caller wrote it. The old contents stay in the map until the close.
        if (existing != sim().files.end())
            file.name = existing->second.name;
        break;
    }
    return handle;
}

dos_error dos_open_failure() { return open_failure; }

size_t dos_read_line(int handle, char* buffer, size_t size)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || !reading(*file))
        return 0;
    const size_t n = dos_reader_line(file->reader, source_of(*file), buffer, size);
    // Only a piece that ends in a newline counts, so a long line handed over in several pieces is
    // counted once, and an unterminated last line not at all.
    if (n > 0 && buffer[n - 1] == '\n')
        ++sim().lines_read[file->key];
    return n;
}

size_t dos_read(int handle, void* buffer, size_t count)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || !reading(*file))
        return 0;
    const size_t n = dos_reader_read(file->reader, source_of(*file), buffer, count);
    if (n > 0) {
        sim().bytes_read[file->key] += n;
        if (sim().on_read)
            sim().on_read(file->key);
    }
    return n;
}

// A handle that is not open for reading counts as being at its end.
bool dos_text_ends_at(int handle, uint64_t offset)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || !reading(*file))
        return true;
    return dos_reader_ends_at(file->reader, source_of(*file), offset);
}

bool dos_reads_at_hand(int handle)
{
    const open_file* file = handle_file(handle);
    return file != nullptr && reading(*file) && !sim().faults.reads_wait;
}

// Hands out a pointer into the slot's data without copying, so the view must not be used after the
// handle is closed.
dos_view dos_view_at(int handle, uint64_t offset, size_t size)
{
    open_file* file = handle_file(handle);
    if (file == nullptr || !reading(*file) || offset > file->readable)
        return dos_view{nullptr, 0};
    // The caps come before the length is worked out, so a view shortened by them is not mistaken
    // for a read error below.
    size = std::min({size, dos_view_size, sim().faults.view_size});
    const size_t length = std::min(size, file->readable - static_cast<size_t>(offset));
    // Short of what was asked before the end: the read error the test asked for is met.
    if (length < size && file->readable < file->data.size())
        file->reader.failed = true;
    if (length > 0) {
        // Keeps the furthest byte reached rather than a sum, so viewing the same span twice does
        // not count it twice.
        uint64_t& reached = sim().bytes_read[file->key];
        reached = std::max(reached, offset + length);
        if (sim().on_read)
            sim().on_read(file->key);
    }
    return dos_view{reinterpret_cast<const uint8_t*>(file->data.data()) + offset, length};
}

size_t dos_write(int handle, const void* data, size_t count)
{
    open_file* file = handle_file(handle);
    if (file == nullptr)
        return 0;
    const char* bytes = static_cast<const char*>(data);
    if (!replacing(file->mode) && file->mode != dos_open_mode::write_binary)
        return 0;
    // Counts writes over all files, from 1: fail_write = 3 fails the third. Writes refused for
    // their mode are not counted.
    ++sim().writes;
    // Negative disk_space means no limit. A write that fits exactly succeeds, and one that is too
    // big stores nothing.
    const bool disk_full =
        sim().faults.disk_space >= 0 && static_cast<long>(count) > sim().faults.disk_space;
    if (sim().writes == sim().faults.fail_write || disk_full) {
        file->failed = true;
        failure_text = disk_full ? "No space left on device" : "Input/output error";
        return 0;
    }
    if (sim().faults.disk_space >= 0)
        sim().faults.disk_space -= static_cast<long>(count);
    if (file->mode == dos_open_mode::replace_binary) {
        file->data.append(bytes, count);
        return count;
    }
    if (file->mode == dos_open_mode::replace_text) {
        uint8_t text[256];
        // Input taken and output made may differ in length, so each is tracked apart. The loop
        // ends only if every pass takes at least one byte.
        for (size_t done = 0; done < count;) {
            size_t taken = 0;
            const size_t n = dos_text_out(reinterpret_cast<const uint8_t*>(bytes) + done,
                                          count - done,
                                          text,
                                          sizeof text,
                                          taken);
            file->data.append(reinterpret_cast<const char*>(text), n);
            done += taken;
        }
        return count;
    }
    if (file->mode == dos_open_mode::write_binary) {
        std::string& disk = sim().files[file->key].data;
        // Grows the file first so that the replaced range exists: 4 bytes at position 8 of a
        // 10-byte file make it 12. Bytes past the written range stay, as nothing truncates the
        // file.
        if (disk.size() < file->position + count)
            disk.resize(file->position + count);
        disk.replace(file->position, count, bytes, count);
        file->position += count;
        return count;
    }
    return 0;
}

bool dos_close(int handle)
{
    open_file* file = handle_file(handle);
    if (file == nullptr)
        return false;
    const bool written = replacing(file->mode) || file->mode == dos_open_mode::write_binary;
    // A failed write or read is remembered until here, so a caller that ignored it still learns of
    // it from the close.
    const bool kept =
        !file->failed && !file->reader.failed && (!written || !sim().faults.fail_close);
    // After a failed write failure_text already holds the more exact cause, such as a full disk,
    // and is left alone.
    if (!kept && !file->failed)
        failure_text = "Input/output error";
    if (kept && replacing(file->mode))
        sim().files[file->key] = sim_file{file->name, file->data};
    if (kept && written)
        sim().files_written.push_back(file->name);
    *file = open_file{};
    return kept;
}

bool dos_find_first(const char* pattern, char* name, size_t size)
{
    const std::string key = file_key(pattern);
    const size_t slash = key.rfind('\\');
    const std::string directory = slash == std::string::npos ? "" : key.substr(0, slash + 1);
    std::vector<std::string> files;
    for (const auto& [file, data] : sim().files) {
        // Both sides are upper-cased keys, so case does not matter. "data\*.txt" gives the
        // directory "DATA\" and leaves "*.TXT" to match.
        if (file.compare(0, directory.size(), directory) != 0)
            continue;
        const std::string rest = file.substr(directory.size());
        // Names in deeper directories are skipped. The stored spelling is cut from its end because
        // it may still carry a ".\" that the key lost: ".\Data\a.txt" with the rest "A.TXT" gives
        // "a.txt".
        if (rest.find('\\') == std::string::npos)
            files.push_back(data.name.substr(data.name.size() - rest.size()));
    }
    return dos_found_first(std::move(files), key.c_str() + directory.size(), name, size);
}

bool dos_find_next(char* name, size_t size) { return dos_found_next(name, size); }

char dos_path_separator() { return '\\'; }

bool dos_true_name(const char* name, char* buffer, size_t size)
{
    const auto found = sim().files.find(file_key(name));
    // The 1 is for the terminator; a buffer too small is left untouched.
    if (found == sim().files.end() || found->second.name.size() + 1 > size)
        return false;
    std::memcpy(buffer, found->second.name.c_str(), found->second.name.size() + 1);
    return true;
}

bool dos_get_directory(char* buffer, size_t size)
{
    if (sim().directory.size() + 1 > size)
        return false;
    std::memcpy(buffer, sim().directory.c_str(), sim().directory.size() + 1);
    return true;
}

// Only remembers the path: file_key does not consult it, so names find the same files as before.
bool dos_set_directory(const char* path)
{
    sim().directory = path;
    return true;
}

const char* dos_getenv(const char* name)
{
    auto found = sim().environment.find(name);
    return found == sim().environment.end() ? nullptr : found->second.c_str();
}

// A later success does not clear the text, so it means something only right after a failure.
const char* dos_failure_text() { return failure_text; }

bool dos_append_line(const char* name, const char* line)
{
    if (sim().faults.read_only) {
        failure_text = "Read-only file system";
        return false;
    }
    sim_file& file = sim().files[file_key(name)];
    // Indexing the map creates a missing file, and the empty name marks it as new.
    if (file.name.empty())
        file.name = name;
    file.data += std::string(line) + "\n";
    return true;
}

// One process: a lock is always had at once. Each is recorded, so that a test sees which
// were taken and that each was given back.
int dos_lock(const char* name, dos_lock_mode mode)
{
    const std::string key = file_key(name);
    const std::vector<std::string>& unopenable = sim().faults.unopenable;
    if (std::find(unopenable.begin(), unopenable.end(), key + ".LOCK") != unopenable.end()) {
        failure_text = "Permission denied";
        return dos_no_handle;
    }
    // The index of the record is the lock's handle. Records are only added here and in dos_unlock,
    // so earlier handles keep their place.
    sim().locks.push_back((mode == dos_lock_mode::exclusive ? "exclusive " : "shared ") + key);
    return static_cast<int>(sim().locks.size() - 1);
}

void dos_unlock(int lock)
{
    if (lock < 0 || static_cast<size_t>(lock) >= sim().locks.size())
        return;
    sim().locks.push_back("released " + sim().locks[static_cast<size_t>(lock)]);
}

// The simulated machine lets COMSPEC name the shell whenever it is set.
const char* dos_shell_program() { return dos_getenv("COMSPEC"); }

bool dos_end_requested() { return sim().end_requested; }

// Nothing is started: the command is recorded, and on_run lets a test act in the program's place.
bool dos_run(const char* program)
{
    sim().runs.push_back(program);
    if (sim().on_run)
        sim().on_run();
    return true;
}

// Keeps the low byte as the exit code: 256 becomes 0 and -1 becomes 255.
void dos_exit(int code) { sim_end_run(code & 0xFF); }

} // namespace doorkit
