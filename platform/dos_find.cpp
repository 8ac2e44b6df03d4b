// DOS-style file search (find first, find next) over a directory's names, matched without case.
#include "platform/dos_find.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace doorkit {

namespace {

std::vector<std::string> found_names; // what dos_found_next has still to give
// Index into found_names of the next match to give. There is one search at a time: a new
// dos_found_first replaces the list and sets this back to 0.
size_t found_next = 0;

bool same_letter(char a, char b)
{
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

} // namespace

// Recursive: a `*` either stands for nothing or swallows one character of the name and is tried
// again. A dot is a character like the rest, so `*.*` matches "A.B" but not "README".
bool dos_pattern_match(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return dos_pattern_match(pattern + 1, name) ||
               (*name != '\0' && dos_pattern_match(pattern, name + 1));
    return *name != '\0' && (*pattern == '?' || same_letter(*pattern, *name)) &&
           dos_pattern_match(pattern + 1, name + 1);
}

bool dos_found_first(std::vector<std::string> names, const char* pattern, char* name, size_t size)
{
    std::erase_if(
        names, [pattern](const std::string& n) { return !dos_pattern_match(pattern, n.c_str()); });
    std::sort(names.begin(), names.end());
    found_names = std::move(names);
    found_next = 0;
    return dos_found_next(name, size);
}

bool dos_found_next(char* name, size_t size)
{
    // A size of 0 has to stop here, as size - 1 below would wrap round; the match is not used up.
    if (found_next >= found_names.size() || size == 0)
        return false;
    const std::string& next = found_names[found_next++];
    const size_t n = std::min(next.size(), size - 1);
    std::memcpy(name, next.data(), n);
    name[n] = '\0';
    return true;
}

} // namespace doorkit
