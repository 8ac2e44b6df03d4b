// The caller information formats: the one table that start-up walks to find and read the
// BBS's file and shutdown walks to write it back. A new format is its file and its row.
#pragma once
#include <cstdint>

#include "doorkit/door.h"

namespace doorkit {

// Reads a file open as text into the session. A file that ends before its last line ends
// the program as invalid.
using info_format_reader = void (*)(int handle);
// Replaces the file with the session's values; a failure is told to the sysop and passed by.
using info_format_writer = void (*)(const char* file_name);

struct info_format {
    uint8_t type;               // info_file_type once the file is read; its reader may refine it
    const char* file_name;      // in info_path
    const char* (*name_file)(); // instead of file_name: a name the session decides; nullptr
                                // from it skips the row
    info_format_reader read;    // nullptr: the row before, of the same file, reads it
    info_format_writer write;   // nullptr: never written back
};

const char* door_dorinfo_name();
void door_read_dorinfo(int handle);
// When the door named no node, a host may have written DORINFOx.DEF for any node: the one
// in `info_path` when there is exactly one, else nullptr.
const char* door_lone_dorinfo_name();
void door_read_lone_dorinfo(int handle);
void door_read_chain_txt(int handle);
void door_write_chain_txt(const char* file_name);
void door_read_sfdoors_dat(int handle);
void door_write_sfdoors_dat(const char* file_name);
void door_read_door_sys(int handle);
void door_write_door_sys(const char* file_name);
void door_read_callinfo_bbs(int handle);
void door_read_door32_sys(int handle);

// In the order start-up tries them: the first file that opens is read, and only it.
inline constexpr info_format info_formats[] = {
    {door_info::dorinfo, nullptr, door_dorinfo_name, door_read_dorinfo, nullptr},
    {door_info::dorinfo, nullptr, door_lone_dorinfo_name, door_read_lone_dorinfo, nullptr},
    {door_info::chain_txt, "chain.txt", nullptr, door_read_chain_txt, door_write_chain_txt},
    {door_info::sfdoors_dat, "sfdoors.dat", nullptr, door_read_sfdoors_dat, door_write_sfdoors_dat},
    // Both forms under one name: the long form's row reads either and says which it was.
    {door_info::door_sys_long, "door.sys", nullptr, door_read_door_sys, nullptr},
    {door_info::door_sys_short, "door.sys", nullptr, nullptr, door_write_door_sys},
    {door_info::callinfo_bbs, "callinfo.bbs", nullptr, door_read_callinfo_bbs, nullptr},
    {door_info::door32_sys, "door32.sys", nullptr, door_read_door32_sys, nullptr},
};

// The file's name in info_path; nullptr: the row has no file to try.
inline const char* info_format_name(const info_format& format)
{
    return format.name_file != nullptr ? format.name_file() : format.file_name;
}

// EXITINFO.BBS, beside whichever text file was read: its values replace the text file's, and
// when it was read it is what goes back, written in place.
void door_read_exitinfo();
void door_write_exitinfo();

} // namespace doorkit
