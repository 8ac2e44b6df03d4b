// Maps the DOS names the kit and BBS use onto the files that exist, whatever their case.
#include "platform/posix/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_find.h"

namespace doorkit {

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// An empty directory stands for the current one and adds no slash, so a relative name stays
// relative.
std::string join(const std::string& directory, const std::string& component)
{
    if (directory.empty())
        return component;
    if (directory.back() == '/')
        return directory + component;
    return directory + "/" + component;
}

// The entry of `directory` that is `component` without regard to case; of several, the first
// in byte order, so the choice never depends on the order the directory lists them in.
std::string match_case_blind(const std::string& directory, const std::string& component, int* error)
{
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        // Written only when the directory cannot be opened; a search that merely finds no match
        // leaves the caller's value as it was.
        if (error != nullptr)
            *error = errno;
        return {};
    }
    // A copy, because the next readdir may overwrite the entry it came from. With both Door.sys
    // and door.sys present, Door.sys wins, as D (0x44) sorts before d (0x64).
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0 &&
            (best.empty() || best.compare(entry->d_name) > 0))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

// Walks the path from the left, taking each component as written if it exists and by a case-blind
// match otherwise. With /bbs/door.sys on disk, \Bbs\DOOR.SYS becomes /bbs and then /bbs/door.sys;
// without door.sys, writing gets /bbs/DOOR.SYS and reading gets "".
std::string resolve(const char* name, bool for_writing, int* error)
{
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.empty())
        return {};
    // An exact name wins before any directory is listed.
    if (exists(path))
        return path;

    std::vector<std::string> components;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Skips the empty pieces that a leading, doubled or trailing slash leaves.
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::string found = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        const std::string exact = join(found, component);
        if (component == "." || component == ".." || exists(exact)) {
            found = exact;
            continue;
        }
        const std::string match = match_case_blind(found, component, error);
        if (!match.empty()) {
            found = join(found, match);
            continue;
        }
        const bool last = i + 1 == components.size();
        // Only the last component may be missing, and only for writing; a missing directory gives
        // "" either way.
        return last && for_writing ? exact : std::string{};
    }
    return found;
}

} // namespace

std::string dos_find(const char* name, int* error) { return resolve(name, false, error); }

std::string dos_find_for_writing(const char* name) { return resolve(name, true, nullptr); }

bool dos_find_first(const char* pattern, char* name, size_t size)
{
    std::string path(pattern);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const size_t slash = path.rfind('/');
    const std::string wanted = slash == std::string::npos ? path : path.substr(slash + 1);
    // The slash stays on the directory part, so a pattern in the root searches "/" and not an
    // empty name.
    const std::string directory =
        dos_find((slash == std::string::npos ? "." : path.substr(0, slash + 1)).c_str());
    std::vector<std::string> files;
    if (!directory.empty()) {
        if (DIR* dir = opendir(directory.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                struct stat st {};
                // Files only, as DOS finds them with no attribute asked for.
                if (stat((directory + "/" + entry->d_name).c_str(), &st) == 0 &&
                    S_ISREG(st.st_mode))
                    files.push_back(entry->d_name);
            }
            closedir(dir);
        }
    }
    // The names are gathered before any is handed out, so the directory is already closed when
    // dos_find_next asks for more.
    return dos_found_first(std::move(files), wanted.c_str(), name, size);
}

bool dos_find_next(char* name, size_t size) { return dos_found_next(name, size); }

} // namespace doorkit
