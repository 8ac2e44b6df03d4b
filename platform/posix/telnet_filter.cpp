// Telnet on the caller's line through libtelnet: options agreed, commands kept out of the
// door's input, IAC doubled on the way out.
#include "platform/telnet_filter.h"

#include <libtelnet.h>

namespace doorkit {

namespace {

// A door echoes and sends 8-bit text: it agrees that it will echo, suppress go-ahead and
// send binary, and lets the caller send binary, its terminal type and its window size.
// Anything else is refused by libtelnet.
const telnet_telopt_t door_options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

constexpr size_t terminal_type_most = 40; // longer names are cut

} // namespace

struct telnet_filter::state {
    telnet_t* telnet = nullptr;
    std::string* data = nullptr; // where receive() puts data while libtelnet runs
    std::string* output = nullptr;
    terminal_answers* terminal = nullptr;
    // Where the caller's byte stream is, for watch_refusal: commands outside subnegotiations.
    enum class place : uint8_t { data, command, refusal, subnegotiation, subnegotiation_command };
    place at = place::data;

    void take_negotiation(int type, unsigned char option)
    {
        if (option == TELNET_TELOPT_TTYPE) {
            if (type == TELNET_EV_WILL)
                telnet_ttype_send(telnet); // the name comes in a subnegotiation
            else
                terminal->type_open = false;
        } else if (option == TELNET_TELOPT_NAWS && type == TELNET_EV_WONT) {
            terminal->size_open = false;
        }
    }

    // libtelnet takes a refusal of what was asked for without an event: it is watched for here.
    void watch_refusal(uint8_t byte)
    {
        switch (at) {
        case place::data:
            if (byte == TELNET_IAC)
                at = place::command;
            break;
        case place::command:
            at = byte == TELNET_WONT ? place::refusal
                 : byte == TELNET_SB ? place::subnegotiation
                                     : place::data;
            break;
        case place::refusal:
            take_negotiation(TELNET_EV_WONT, byte);
            at = place::data;
            break;
        case place::subnegotiation:
            if (byte == TELNET_IAC)
                at = place::subnegotiation_command;
            break;
        case place::subnegotiation_command:
            at = byte == TELNET_SE ? place::data : place::subnegotiation;
            break;
        }
    }

    // NAWS: the width and the height, two bytes each, high first; a client sends it again
    // whenever its window changes.
    void take_subnegotiation(unsigned char option, const char* bytes, size_t size)
    {
        if (option != TELNET_TELOPT_NAWS || size != 4)
            return;
        const auto byte = [&](size_t i) {
            return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]));
        };
        terminal->columns = static_cast<uint16_t>(byte(0) << 8 | byte(1));
        terminal->rows = static_cast<uint16_t>(byte(2) << 8 | byte(3));
        terminal->size_open = false;
    }

    static void on_event(telnet_t*, telnet_event_t* event, void* self)
    {
        state& s = *static_cast<state*>(self);
        switch (event->type) {
        case TELNET_EV_DATA:
            // CR LF and CR NUL reach the door as they came: the kit folds them on every line.
            if (s.data != nullptr)
                s.data->append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            s.output->append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_WILL:
        case TELNET_EV_WONT:
            s.take_negotiation(event->type, event->neg.telopt);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            s.take_subnegotiation(event->sub.telopt, event->sub.buffer, event->sub.size);
            break;
        case TELNET_EV_TTYPE:
            if (event->ttype.cmd == TELNET_TTYPE_IS) {
                // Kept to a name's length: what a client sends here is not checked by anyone.
                s.terminal->type.assign(event->ttype.name != nullptr ? event->ttype.name : "");
                if (s.terminal->type.size() > terminal_type_most)
                    s.terminal->type.resize(terminal_type_most);
                s.terminal->type_open = false;
            }
            break;
        default:
            break; // commands, negotiations and subnegotiations stay with the telnet layer
        }
    }
};

telnet_filter::telnet_filter() : state_(std::make_unique<state>())
{
    state_->output = &output_;
    state_->terminal = &terminal_;
    state_->telnet = telnet_init(door_options, &state::on_event, 0, state_.get());
}

telnet_filter::~telnet_filter() { telnet_free(state_->telnet); }

// Without these a client stays in line mode: it echoes itself and sends nothing until Enter.
// libtelnet keeps each option's state.
void telnet_filter::offer_character_mode()
{
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
}

void telnet_filter::ask_terminal()
{
    terminal_.type_open = true;
    terminal_.size_open = true;
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_TTYPE);
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_NAWS);
}

void telnet_filter::receive(const uint8_t* bytes, size_t size, std::string& data)
{
    state_->data = &data;
    // A byte at a time: libtelnet recovers from a malformed subnegotiation differently when
    // the rest of it comes in the same call, and what the door gets must not depend on how
    // the caller's bytes were cut into reads. Callers type; the cost does not matter.
    for (size_t i = 0; i < size; ++i) {
        state_->watch_refusal(bytes[i]);
        telnet_recv(state_->telnet, reinterpret_cast<const char*>(bytes + i), 1);
    }
    state_->data = nullptr;
}

void telnet_filter::send(const uint8_t* bytes, size_t size)
{
    telnet_send(state_->telnet, reinterpret_cast<const char*>(bytes), size);
}

std::string telnet_filter::take_output()
{
    std::string out;
    out.swap(output_);
    return out;
}

} // namespace doorkit
