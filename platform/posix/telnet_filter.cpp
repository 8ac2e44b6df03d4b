#include "platform/posix/telnet_filter.h"

#include <libtelnet.h>

namespace doorkit {

namespace {

// A door echoes and sends 8-bit text: it agrees that it will echo, suppress go-ahead and
// send binary, and lets the caller send binary. Anything else is refused by libtelnet.
const telnet_telopt_t door_options[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

telnet_filter::telnet_filter()
    : telnet_(telnet_init(door_options, &telnet_filter::on_event, 0, this))
{
}

telnet_filter::~telnet_filter() { telnet_free(telnet_); }

// Without these a client stays in line mode: it echoes itself and sends nothing until Enter.
// libtelnet keeps each option's state, so a client that agrees, or asked first, gets no
// second offer.
void telnet_filter::offer_character_mode()
{
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
}

void telnet_filter::on_event(telnet_t*, telnet_event_t* event, void* self)
{
    telnet_filter& filter = *static_cast<telnet_filter*>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        filter.take_data(event->data.buffer, event->data.size);
        break;
    case TELNET_EV_SEND:
        filter.output_.append(event->data.buffer, event->data.size);
        break;
    default:
        break; // commands, negotiations and subnegotiations stay with the telnet layer
    }
}

// CR LF and CR NUL reach the door as they came: the kit folds them on every kind of line.
void telnet_filter::take_data(const char* bytes, size_t size)
{
    if (data_ != nullptr)
        data_->append(bytes, size);
}

void telnet_filter::receive(const uint8_t* bytes, size_t size, std::string& data)
{
    data_ = &data;
    // A byte at a time: libtelnet recovers from a malformed subnegotiation differently when
    // the rest of it comes in the same call, and what the door gets must not depend on how
    // the caller's bytes were cut into reads. Callers type; the cost does not matter.
    for (size_t i = 0; i < size; ++i)
        telnet_recv(telnet_, reinterpret_cast<const char*>(bytes + i), 1);
    data_ = nullptr;
}

void telnet_filter::send(const uint8_t* bytes, size_t size)
{
    telnet_send(telnet_, reinterpret_cast<const char*>(bytes), size);
}

std::string telnet_filter::take_output()
{
    std::string out;
    out.swap(output_);
    return out;
}

} // namespace doorkit
