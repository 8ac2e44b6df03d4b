// DOS text mode and the line read, once for both platforms. A platform hands over a file's
// bytes as they are on its disk; the rules of what a reader then sees are all here, so the
// simulated files and the real ones cannot drift apart.
#pragma once
#include <cstddef>
#include <cstdint>

namespace doorkit {

// How a reader gets a file's bytes: the platform's own.
struct dos_source {
    // The next bytes of the file, on from where the last call ended: the count, 0 at the
    // end, below 0 on an error.
    int64_t (*read)(void* file, uint8_t* bytes, size_t size);
    // Bytes from `offset` on, without moving on in the file: as read; below 0 also where the
    // file cannot be looked ahead in.
    int64_t (*read_at)(void* file, uint64_t offset, uint8_t* bytes, size_t size);
    void* file;
};

constexpr size_t dos_read_buffer_size = 8192; // read ahead of the reader

// A file being read: what has been read of it and not yet taken.
struct dos_reader {
    bool text;               // text mode: CR dropped, a closing Ctrl-Z ends the file
    bool failed;             // a read went wrong
    bool at_end;             // the end of the file, or its closing Ctrl-Z, was reached
    uint64_t read_offset;    // where the next read starts in the file
    uint64_t ordinary_until; // every Ctrl-Z before this offset is an ordinary byte
    uint8_t buffer[dos_read_buffer_size];
    size_t start, length; // the unread bytes of buffer
};

void dos_reader_start(dos_reader& reader, bool text);
// One line, the line feed included, into `buffer`: at most size - 1 bytes, then a NUL. A
// longer line is left to the next read. The bytes read (a line may hold NULs), 0 at the end.
size_t dos_reader_line(dos_reader& reader, const dos_source& from, char* buffer, size_t size);
// Up to `count` bytes; the number read.
size_t dos_reader_read(dos_reader& reader, const dos_source& from, void* buffer, size_t count);
// Whether a Ctrl-Z at byte `offset` of the file would end it as text.
bool dos_reader_ends_at(dos_reader& reader, const dos_source& from, uint64_t offset);

// Text mode written: `bytes` with each line feed made CR LF, into `out` while it has room
// for the whole of a byte's form. The bytes put into `out`; `taken` gets how many of
// `bytes` they stand for.
size_t dos_text_out(const uint8_t* bytes, size_t count, uint8_t* out, size_t room, size_t& taken);

} // namespace doorkit
