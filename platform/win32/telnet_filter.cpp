// The telnet layer on Windows, where Debian has no libtelnet to build with: a small state
// machine of the project's own with the same contract and the same answers as the POSIX
// side's libtelnet (platform/posix/telnet_filter.cpp), tested with the same cases. Options
// are negotiated by the Q method of RFC 1143, so no loop of answers can start.
#include "platform/telnet_filter.h"

namespace doorkit {

namespace {

constexpr uint8_t iac = 255, dont = 254, do_ = 253, wont = 252, will = 251, sb = 250, se = 240;
constexpr uint8_t opt_binary = 0, opt_echo = 1, opt_sga = 3, opt_ttype = 24, opt_naws = 31;
constexpr uint8_t ttype_is = 0, ttype_send = 1;
constexpr size_t terminal_type_most = 40; // longer names are cut
// Of a subnegotiation only this much is kept: a size is 4 bytes, a type's name is cut anyway.
constexpr size_t sub_kept = terminal_type_most + 1;

enum class parse : uint8_t { data, command, option, sub_option, sub_data, sub_data_iac };
enum class q : uint8_t { no, yes, want_no, want_yes };

// A door echoes and sends 8-bit text: it will echo, suppress go-ahead and send binary, and
// lets the caller suppress go-ahead, send binary, its terminal type and its window size.
// Anything else is refused.
bool we_may(uint8_t option) { return option == opt_echo || option == opt_sga || option == opt_binary; }
bool caller_may(uint8_t option)
{
    return option == opt_sga || option == opt_binary || option == opt_ttype || option == opt_naws;
}

} // namespace

struct telnet_filter::state {
    parse at = parse::data;
    uint8_t verb = 0; // WILL, WONT, DO or DONT awaiting its option
    q us[256] = {};   // our side of each option
    q him[256] = {};  // the caller's side
    uint8_t sub_option = 0;
    uint8_t sub[sub_kept] = {};
    size_t sub_size = 0; // of the whole subnegotiation; past sub_kept only counted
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

// One negotiation from the caller, answered as RFC 1143 says. True when the caller's side of
// the option has just been agreed.
bool negotiate(q (&us)[256], q (&him)[256], uint8_t verb, uint8_t option, std::string& out)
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
                return true;
            }
            say(out, dont, option);
        } else if (theirs == q::want_no) {
            theirs = q::no;
        } else if (theirs == q::want_yes) {
            theirs = q::yes;
            return true;
        }
        break;
    default: // wont
        if (theirs == q::yes)
            say(out, dont, option);
        theirs = q::no;
        break;
    }
    return false;
}

void ask_type(std::string& out)
{
    say(out, sb, opt_ttype);
    out += static_cast<char>(ttype_send);
    out += static_cast<char>(iac);
    out += static_cast<char>(se);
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

void telnet_filter::ask_terminal()
{
    terminal_.type_open = true;
    terminal_.size_open = true;
    for (uint8_t option : {opt_ttype, opt_naws}) {
        if (state_->him[option] == q::no) {
            state_->him[option] = q::want_yes;
            say(output_, do_, option);
        }
    }
}

namespace {

// A whole subnegotiation from the caller: NAWS is the width and the height, two bytes each,
// high first, sent again whenever the window changes; TTYPE IS names the terminal.
void take_subnegotiation(uint8_t option, const uint8_t* bytes, size_t size,
                         telnet_filter::terminal_answers& terminal)
{
    if (option == opt_naws && size == 4) {
        terminal.columns = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
        terminal.rows = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
        terminal.size_open = false;
    } else if (option == opt_ttype && size >= 1 && bytes[0] == ttype_is) {
        // Kept to a name's length, and to its first NUL: what a client sends is not checked.
        size_t n = 0;
        while (1 + n < size && 1 + n < sub_kept && n < terminal_type_most && bytes[1 + n] != 0)
            ++n;
        terminal.type.assign(reinterpret_cast<const char*>(bytes + 1), n);
        terminal.type_open = false;
    }
}

} // namespace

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
            if (negotiate(s.us, s.him, s.verb, byte, output_) && byte == opt_ttype)
                ask_type(output_); // the name comes in a subnegotiation
            if (s.verb == wont && byte == opt_ttype)
                terminal_.type_open = false;
            if (s.verb == wont && byte == opt_naws)
                terminal_.size_open = false;
            s.at = parse::data;
            break;
        case parse::sub_option:
            s.sub_option = byte;
            s.sub_size = 0;
            s.at = byte == iac ? parse::sub_data_iac : parse::sub_data;
            break;
        case parse::sub_data:
            if (byte == iac) {
                s.at = parse::sub_data_iac;
            } else {
                if (s.sub_size < sub_kept)
                    s.sub[s.sub_size] = byte;
                ++s.sub_size;
            }
            break;
        case parse::sub_data_iac:
            if (byte == se) {
                take_subnegotiation(s.sub_option, s.sub, s.sub_size, terminal_);
                s.at = parse::data;
            } else if (byte == iac) {
                if (s.sub_size < sub_kept)
                    s.sub[s.sub_size] = iac;
                ++s.sub_size;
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
