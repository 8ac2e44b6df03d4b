// Finding files by a DOS pattern, the same way on both platforms: each platform lists the
// files of the directory, and this matches them and hands them out one at a time.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace doorkit {

// DOS wildcards, blind to case: `*` any run of characters, `?` any one.
bool dos_pattern_match(const char* pattern, const char* name);

// Starts a new search among `names`, the files of one directory: the matches go out in byte
// order, so what is found never depends on the order a directory lists its entries in.
// Each call gives the next one into `name` (at most size - 1 characters); false when done.
bool dos_found_first(std::vector<std::string> names, const char* pattern, char* name, size_t size);
bool dos_found_next(char* name, size_t size);

} // namespace doorkit
