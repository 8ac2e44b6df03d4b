// The telnet layer of a line: what the caller sends is split into data for the door and
// telnet commands, which are answered and never reach the door; what the door sends is
// escaped. Pure: bytes in, bytes out; the line does the reading and writing. The door echoes
// and sends 8-bit text: it will echo, suppress go-ahead and send binary, lets the caller
// suppress go-ahead and send binary, and refuses every other option.
//
// POSIX builds it on libtelnet (platform/posix/telnet_filter.cpp); Windows, where Debian has
// no libtelnet, on a state machine of the project's own (platform/win32/telnet_filter.cpp).
// Both pass the same tests (tests/telnet_filter_test.cpp, run against each on POSIX).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fossil_terminal.h"

namespace doorkit {

class telnet_filter {
public:
    telnet_filter();
    ~telnet_filter();
    telnet_filter(const telnet_filter&) = delete;
    telnet_filter& operator=(const telnet_filter&) = delete;

    // Offers that the door echoes and suppresses go-ahead, so the client sends each key as
    // it is typed; the offer is put with what is to be sent. A client that agrees, or asked
    // first, gets no second offer.
    void offer_character_mode();
    // Asks the client for its terminal's type and window size; the answers come in with the
    // caller's bytes and are kept in terminal().
    void ask_terminal();
    struct terminal_answers {
        std::string type;     // as the client named its terminal; "" when it did not
        uint16_t columns = 0; // the window's size, 0 while not told
        uint16_t rows = 0;
        bool type_open = false; // asked and not answered yet
        bool size_open = false;
    };
    const terminal_answers& terminal() const { return terminal_; }
    // Bytes from the caller, in any pieces: their data is appended to `data`. A command
    // split across pieces is applied when its last byte arrives. CR LF and CR NUL reach the
    // door as they came: the kit folds them on every kind of line.
    void receive(const uint8_t* bytes, size_t size, std::string& data);
    // Bytes from the door: appended, escaped, to what is to be sent.
    void send(const uint8_t* bytes, size_t size);
    // What is to go out on the wire (escaped data and answers to negotiations), taken.
    std::string take_output();

private:
    struct state; // the implementation's own
    std::unique_ptr<state> state_;
    std::string output_;
    terminal_answers terminal_;
};

// What a telnet line's answers so far tell fossil_terminal, on either platform.
inline void terminal_info_of(const telnet_filter::terminal_answers& answers,
                             fossil_terminal_info& info)
{
    info = fossil_terminal_info{};
    const size_t n =
        answers.type.size() < sizeof info.type ? answers.type.size() : sizeof info.type - 1;
    answers.type.copy(info.type, n);
    info.type[n] = '\0';
    info.columns = answers.columns;
    info.rows = answers.rows;
    info.answers_open = answers.type_open || answers.size_open;
}

} // namespace doorkit
