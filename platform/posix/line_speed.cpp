// The line's speed on POSIX: any speed a drop file names, set as the nearest a tty takes.
#include <termios.h>

#include <cstddef>

#include "platform/posix/line.h"

namespace doorkit {

namespace {

struct tty_speed {
    uint32_t bits_per_second;
    speed_t code;
};

// The speeds a tty may be set to, slowest first.
constexpr tty_speed tty_speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},
#ifdef B230400
    {57600, B57600},     {115200, B115200},   {230400, B230400},
#endif
#ifdef B4000000
    {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
#endif
};

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Whether `a` is nearer `wanted` than `b`; of two as near, the faster, as a modem's DTE rate
// is at or above its connect rate (14400 is set as 19200 by the rate codes too).
bool nearer(const tty_speed& a, const tty_speed& b, uint32_t wanted)
{
    const uint32_t da = distance(a.bits_per_second, wanted);
    const uint32_t db = distance(b.bits_per_second, wanted);
    return da < db || (da == db && a.bits_per_second > b.bits_per_second);
}

} // namespace

// Only a device of our own is set; a tty that the BBS passed keeps its settings, and a
// socket has no speed. The speed is the nearest the device takes; one that takes none keeps its
// own.
void line_set_speed(line& l, uint32_t speed)
{
    termios before{};
    if (l.kind != line_kind::device || tcgetattr(l.in_fd, &before) != 0)
        return;
    termios settings = before;
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    settings.c_cflag |= CS8;

    constexpr size_t count = sizeof tty_speeds / sizeof tty_speeds[0];
    bool tried[count] = {};
    for (size_t attempt = 0; attempt < count; ++attempt) {
        size_t best = count;
        for (size_t i = 0; i < count; ++i)
            if (!tried[i] && (best == count || nearer(tty_speeds[i], tty_speeds[best], speed)))
                best = i;
        tried[best] = true;
        termios wanted = settings;
        termios got{};
        if (cfsetispeed(&wanted, tty_speeds[best].code) == 0 &&
            cfsetospeed(&wanted, tty_speeds[best].code) == 0 &&
            tcsetattr(l.in_fd, TCSADRAIN, &wanted) == 0 && tcgetattr(l.in_fd, &got) == 0 &&
            cfgetospeed(&got) == tty_speeds[best].code)
            return;
    }
    tcsetattr(l.in_fd, TCSADRAIN, &before);
}

} // namespace doorkit
