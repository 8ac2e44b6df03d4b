// The file calls of the DOS services, shared by both real platforms: the table of handles,
// text mode through platform/dos_text, the gathering of a replacement. Each platform gives
// only the few calls below, made with its own system's files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace doorkit {

using native_file = intptr_t; // a POSIX descriptor, or a Windows HANDLE

// An existing file opened to read, or to write in place from its start (never created, never
// cut short); false, with `failure` and the failure text set, when it cannot be.
bool native_open_existing(const char* name, bool for_writing, native_file& file,
                          dos_error& failure);
// A new temporary file beside the file `name` names (which need not exist), to take its place
// at close: `target` gets the path replaced, `temp` the temporary's.
bool native_open_replacement(const char* name, native_file& file, std::string& target,
                             std::string& temp);
// As dos_source's calls: the count, 0 at the end, below 0 on an error.
int64_t native_read(native_file file, uint8_t* bytes, size_t size);
int64_t native_read_at(native_file file, uint64_t offset, uint8_t* bytes, size_t size);
bool native_write(native_file file, const uint8_t* bytes, size_t count);
bool native_close(native_file file);
// Whether the file is one on disk, whose reads never wait for another program.
bool native_on_disk(native_file file);
// Moves the file's position for native_read to `offset`; false where it cannot seek.
bool native_seek(native_file file, uint64_t offset);
// Puts the temporary, written whole, on disk and in the target's place in one step, keeping
// what the old file's permissions were; the temporary is gone either way.
bool native_replace(native_file file, const std::string& temp, const std::string& target);
// A replacement given up: the temporary is closed and removed.
void native_discard(native_file file, const std::string& temp);

// Keeps `text` as dos_failure_text's answer and hands back false, for the failing call.
bool dos_files_failed(const char* text);
// At the end of the program: temporary files of replacements never closed are removed.
void dos_files_abandon();

} // namespace doorkit
