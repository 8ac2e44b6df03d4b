// DOS names on POSIX. A backslash (or a slash) separates directories, ".\" is the current
// directory, and a component that does not exist as written is matched without regard to
// case, as DOS would: BBSes write DOOR.SYS and door.sys alike.
#pragma once
#include <string>

namespace doorkit {

// The path of the existing file or directory that `name` names, or "" when there is none.
// Where "" comes from a directory that could not be looked into, `error` gets its errno.
std::string dos_find(const char* name, int* error = nullptr);
// The path to write `name` to: the existing file under the name it was found under, or else
// the last component as written in the directory found; "" when the directory is missing.
std::string dos_find_for_writing(const char* name);

} // namespace doorkit
