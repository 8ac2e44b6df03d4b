// The telnet layer of a line: what the caller sends is split into data for the door and
// telnet commands, which are answered and never reach the door; what the door sends is
// escaped. Pure: bytes in, bytes out; the line does the reading and writing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct telnet_t;
union telnet_event_t;

namespace doorkit {

class telnet_filter {
public:
    telnet_filter();
    ~telnet_filter();
    telnet_filter(const telnet_filter&) = delete;
    telnet_filter& operator=(const telnet_filter&) = delete;

    // Offers that the door echoes and suppresses go-ahead, so the client sends each key as
    // it is typed; the offer is put with what is to be sent.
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
    // split across pieces is applied when its last byte arrives.
    void receive(const uint8_t* bytes, size_t size, std::string& data);
    // Bytes from the door: appended, escaped, to what is to be sent.
    void send(const uint8_t* bytes, size_t size);
    // What is to go out on the wire (escaped data and answers to negotiations), taken.
    std::string take_output();

private:
    telnet_t* telnet_;
    std::string* data_ = nullptr; // where receive() puts data while libtelnet runs
    std::string output_;
    terminal_answers terminal_;

    static void on_event(telnet_t* telnet, telnet_event_t* event, void* self);
    void take_data(const char* bytes, size_t size);
    void take_negotiation(int type, unsigned char option);
    void take_subnegotiation(unsigned char option, const char* bytes, size_t size);
    void watch_refusal(uint8_t byte);
    // Where the caller's byte stream is, for watch_refusal: commands outside subnegotiations.
    enum class place : uint8_t { data, command, refusal, subnegotiation, subnegotiation_command };
    place place_ = place::data;
};

} // namespace doorkit
