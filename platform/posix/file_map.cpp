// The window of a file that dos_view_at maps. Windows are mapped over one reserved range in
// turn, one call each, and are never larger than dos_view_size, so the pages resident for
// them stay bounded however large the file.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/dos.h"
#include "platform/posix/posix.h"

namespace doorkit {

namespace {

uint8_t* reserved;            // dos_view_size and a page, inaccessible while no window is in it
size_t reserved_length;
size_t mapped_length;         // of the window mapped at reserved, 0 for none
volatile sig_atomic_t lost;   // a page past the file's end was touched in the window
struct sigaction before_bus;  // what SIGBUS did before a window was first mapped

// A file cut short under its mapping (a log rotated in place, a disk that fails) raises
// SIGBUS at the first page past its new end, which would end the door without its drop file
// written back. Zeros stand in for those pages; the next window then ends the file there.
void on_bus(int, siginfo_t* info, void*)
{
    auto* at = static_cast<uint8_t*>(info->si_addr);
    if (mapped_length == 0 || at < reserved || at >= reserved + mapped_length) {
        // Not ours: as it was, and the faulting access runs again into it.
        sigaction(SIGBUS, &before_bus, nullptr);
        return;
    }
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto* from = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(at) / page * page);
    mmap(from, static_cast<size_t>(reserved + mapped_length - from), PROT_READ,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    lost = 1;
}

bool reserve()
{
    if (reserved != nullptr)
        return true;
    reserved_length = dos_view_size + static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* range = mmap(nullptr, reserved_length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (range == MAP_FAILED)
        return false;
    reserved = static_cast<uint8_t*>(range);
    struct sigaction bus {};
    bus.sa_sigaction = on_bus;
    bus.sa_flags = SA_SIGINFO;
    sigemptyset(&bus.sa_mask);
    sigaction(SIGBUS, &bus, &before_bus);
    return true;
}

} // namespace

const uint8_t* file_map(int fd, uint64_t offset, size_t length)
{
    static const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t start = offset / page * page;
    const auto lead = static_cast<size_t>(offset - start);
    if (length == 0 || !reserve() || lead + length > reserved_length)
        return nullptr;
    lost = 0;
    // MAP_FIXED puts the window in place of the last one in the same call.
    void* map = mmap(reserved, lead + length, PROT_READ, MAP_SHARED | MAP_FIXED, fd,
                     static_cast<off_t>(start));
    if (map == MAP_FAILED) {
        // A failed MAP_FIXED may have taken the last window away: the range is reserved anew.
        mapped_length = 1;
        file_unmap();
        return nullptr;
    }
    // Read ahead far where the file is not in memory yet: the window is looked at once.
    madvise(map, lead + length, MADV_SEQUENTIAL);
    mapped_length = lead + length;
    return reserved + lead;
}

void file_unmap()
{
    if (mapped_length == 0)
        return;
    mapped_length = 0;
    mmap(reserved, reserved_length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
}

bool file_map_lost() { return lost != 0; }

} // namespace doorkit
