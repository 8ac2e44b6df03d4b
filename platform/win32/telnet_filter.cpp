// The telnet layer on Windows, where Debian has no libtelnet to build with: a small state
// machine of the project's own with the same contract and the same answers as the POSIX
// side's libtelnet (platform/posix/telnet_filter.cpp), tested with the same cases. Options
// are negotiated by the Q method of RFC 1143, so no loop of answers can start.
#include "platform/telnet_filter.h"

namespace doorkit {

namespace {

constexpr uint8_t iac = 255, dont = 254, do_ = 253, wont = 252, will = 251, sb = 250, se = 240;
constexpr uint8_t opt_binary = 0, opt_echo = 1, opt_sga = 3;

enum class parse : uint8_t { data, command, option, sub_option, sub_data, sub_data_iac };
enum class q : uint8_t { no, yes, want_no, want_yes };

// A door echoes and sends 8-bit text: it will echo, suppress go-ahead and send binary, and
// lets the caller suppress go-ahead and send binary. Anything else is refused.
bool we_may(uint8_t option) { return option == opt_echo || option == opt_sga || option == opt_binary; }
bool caller_may(uint8_t option) { return option == opt_sga || option == opt_binary; }

} // namespace

struct telnet_filter::state {
    parse at = parse::data;
    uint8_t verb = 0; // WILL, WONT, DO or DONT awaiting its option
    q us[256] = {};   // our side of each option
    q him[256] = {};  // the caller's side
};

telnet_filter::telnet_filter() : state_(std::make_unique<state>()) {}

telnet_filter::~telnet_filter() = default;

namespace {

void say(std::string& out, uint8_t verb, uint8_t option)
{
    out += static_cast<char>(iac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

// One negotiation from the caller, answered as RFC 1143 says.
void negotiate(q (&us)[256], q (&him)[256], uint8_t verb, uint8_t option, std::string& out)
{
    q& mine = us[option];
    q& theirs = him[option];
    switch (verb) {
    case do_:
        if (mine == q::no) {
            if (we_may(option)) {
                mine = q::yes;
                say(out, will, option);
            } else {
                say(out, wont, option);
            }
        } else if (mine == q::want_no) {
            mine = q::no;
        } else if (mine == q::want_yes) {
            mine = q::yes;
        }
        break;
    case dont:
        if (mine == q::yes)
            say(out, wont, option);
        mine = q::no;
        break;
    case will:
        if (theirs == q::no) {
            if (caller_may(option)) {
                theirs = q::yes;
                say(out, do_, option);
            } else {
                say(out, dont, option);
            }
        } else if (theirs == q::want_no) {
            theirs = q::no;
        } else if (theirs == q::want_yes) {
            theirs = q::yes;
        }
        break;
    default: // wont
        if (theirs == q::yes)
            say(out, dont, option);
        theirs = q::no;
        break;
    }
}

} // namespace

void telnet_filter::offer_character_mode()
{
    for (uint8_t option : {opt_echo, opt_sga}) {
        if (state_->us[option] == q::no) {
            state_->us[option] = q::want_yes;
            say(output_, will, option);
        }
    }
}

// The terminal's type and size are not asked for here: the door then goes by what the drop
// file and the sysop say, and no answer is awaited.
void telnet_filter::ask_terminal() {}

void telnet_filter::receive(const uint8_t* bytes, size_t size, std::string& data)
{
    state& s = *state_;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        switch (s.at) {
        case parse::data:
            if (byte == iac)
                s.at = parse::command;
            else
                data += static_cast<char>(byte);
            break;
        case parse::command:
            if (byte == iac) {
                data += static_cast<char>(iac);
                s.at = parse::data;
            } else if (byte >= will) {
                s.verb = byte;
                s.at = parse::option;
            } else if (byte == sb) {
                s.at = parse::sub_option;
            } else {
                s.at = parse::data; // NOP, GA and the other commands ask nothing of a door
            }
            break;
        case parse::option:
            negotiate(s.us, s.him, s.verb, byte, output_);
            s.at = parse::data;
            break;
        case parse::sub_option:
        case parse::sub_data:
            s.at = byte == iac ? parse::sub_data_iac : parse::sub_data;
            break;
        case parse::sub_data_iac:
            if (byte == se) {
                s.at = parse::data;
            } else if (byte == iac) {
                s.at = parse::sub_data;
            } else {
                // A broken client's IAC inside a subnegotiation: it ends there, and the byte
                // is read as the command after that IAC.
                s.at = parse::command;
                --i;
            }
            break;
        }
    }
}

void telnet_filter::send(const uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == iac)
            output_ += static_cast<char>(iac);
        output_ += static_cast<char>(bytes[i]);
    }
}

std::string telnet_filter::take_output()
{
    std::string out;
    out.swap(output_);
    return out;
}

} // namespace doorkit
