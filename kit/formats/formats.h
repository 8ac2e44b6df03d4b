// The caller information formats. Each text reader opens its file in `info_path` and returns
// false when it cannot be opened; otherwise it sets `info_file_type`, fills the session and
// returns true. A file that ends before its last line ends the program as invalid.
#pragma once

bool door_read_dorinfo();
// The one DORINFOx.DEF in `info_path` when there is exactly one, whatever its node; false
// when there is none or more than one.
bool door_read_lone_dorinfo();
bool door_read_chain_txt();
bool door_read_sfdoors_dat();
bool door_read_door_sys();
bool door_read_callinfo_bbs();
bool door_read_door32_sys();

// EXITINFO.BBS beside whichever text file was read: its values replace the text file's.
void door_read_exitinfo();
void door_write_exitinfo();

// Write-back of the text formats that carry the session's changes.
void door_write_chain_txt();
void door_write_sfdoors_dat();
void door_write_door_sys();
