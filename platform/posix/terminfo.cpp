// Apart from terminal.cpp: term.h's names (`columns`, `lines`, a struct `term`) would clash
// with the console's own.
#include <curses.h>
#include <term.h>

#include "platform/posix/posix.h"

namespace doorkit {

bool terminfo_known(const char* type, int fd)
{
    int error = 0;
    TERMINAL* saved = cur_term;
    if (setupterm(type, fd, &error) != OK)
        return false;
    del_curterm(cur_term);
    set_curterm(saved);
    return true;
}

} // namespace doorkit
