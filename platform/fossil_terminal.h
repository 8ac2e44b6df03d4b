// What the caller's terminal told the line about itself, where the line can know it: on a
// telnet line the client's terminal type (TTYPE) and window size (NAWS); on a pty the size the
// BBS set it to. A call of our own beside the FOSSIL functions; each platform answers it.
#pragma once
#include <cstdint>

namespace doorkit {

constexpr int fossil_terminal_type_size = 41; // a terminal type of up to 40 characters

struct fossil_terminal_info {
    char type[fossil_terminal_type_size]; // as the terminal named itself; "" when it did not
    uint16_t columns;                     // the window's size; 0 while not told
    uint16_t rows;
    bool answers_open; // questions went out that have no answer yet
};

// What `port`'s line knows now, after reading what has arrived; false when its line can tell
// nothing (not open, or neither telnet nor a pty with a size).
bool fossil_terminal(int8_t port, fossil_terminal_info& info);

} // namespace doorkit
