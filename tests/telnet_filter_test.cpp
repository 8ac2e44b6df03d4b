// The telnet filter: what the caller's telnet client sends, and what the door sends out. The
// same cases run against both platforms' filters; libtelnet plays the client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libtelnet.h>

#include "platform/telnet_filter.h"

using namespace doorkit;

namespace {

constexpr char iac = '\xff';
constexpr char sb = '\xfa', se = '\xf0', will = '\xfb', wont = '\xfc', do_ = '\xfd', dont = '\xfe',
               nop = '\xf1';
constexpr char echo = 1, sga = 3, naws = 31;

// A braced list keeps zero bytes, where a plain C literal handed to std::string would end.
// Constants such as 80 fit a char as they are; 132 does not fit a signed one and would be a
// narrowing error, so the resize case casts it.
std::string bytes(std::initializer_list<char> list) { return std::string(list); }

struct receive_result {
    std::string data;
    std::string output;
};

// One fresh filter takes all the chunks in turn, so a sequence cut between two chunks comes out
// right only if the filter remembers its place between calls. The same data string goes to each
// call and gathers the text; the answers are taken after each chunk and joined here.
receive_result feed(const std::vector<std::string>& chunks)
{
    telnet_filter filter;
    receive_result result;
    for (const std::string& chunk : chunks) {
        filter.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), result.data);
        result.output += filter.take_output();
    }
    return result;
}

} // namespace

TEST(telnet_filter, what_reaches_the_door)
{
    // The expected "a\xff" and "b" are two literals because a hex escape runs on over hex digits,
    // and \xffb would be one character too large. Texts with a NUL are given with their length: 4
    // for a, CR, NUL, b.
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        std::string data;
    } cases[] = {
        {"plain text", {"hello"}, "hello"},
        {"IAC IAC is one 0xFF",
         {bytes({'a', iac, iac, 'b'})},
         "a\xff"
         "b"},
        {"IAC IAC split",
         {bytes({'a', iac}), bytes({iac, 'b'})},
         "a\xff"
         "b"},
        // The kit folds CR LF and CR NUL on every kind of line; here they pass as sent.
        {"CR LF as sent", {"a\r\nb"}, "a\r\nb"},
        {"CR NUL as sent", {std::string("a\r\0b", 4)}, std::string("a\r\0b", 4)},
        {"CR LF split", {"a\r", "\nb"}, "a\r\nb"},
        {"CR NUL split", {"a\r", std::string("\0b", 2)}, std::string("a\r\0b", 4)},
        {"CR CR LF", {"\r\r\n"}, "\r\r\n"},
        {"a lone LF stays", {"a\nb"}, "a\nb"},
        {"a command between CR and LF leaves them side by side",
         {bytes({'\r', iac, nop, '\n', 'x'})},
         "\r\nx"},
        {"negotiation swallowed", {bytes({iac, do_, echo, 'x', iac, will, naws, 'y'})}, "xy"},
        {"negotiation split", {bytes({'x', iac}), bytes({do_}), bytes({sga, 'y'})}, "xy"},
        {"subnegotiation swallowed",
         {bytes({'x', iac, sb, naws, 0, 80, 0, 25, iac, se, 'y'})},
         "xy"},
        {"subnegotiation split",
         {bytes({'x', iac, sb, naws, 0}), bytes({80, 0, 25, iac}), bytes({se, 'y'})},
         "xy"},
        {"0xFF inside a subnegotiation",
         {bytes({iac, sb, naws, 0, iac, iac, 0, 25, iac, se, 'z'})},
         "z"},
        {"no-op swallowed", {bytes({iac, nop, 'z'})}, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feed(c.chunks).data, c.data);
    }
}

TEST(telnet_filter, a_broken_subnegotiation_gives_the_same_data_however_it_is_cut)
{
    // IAC and a byte that is not SE inside a subnegotiation: a broken client's bytes.
    const std::string broken =
        bytes({0, iac, sb, 'V', iac, iac, iac, '-', iac, '+', iac, iac, '\xd8', 0, iac, iac, 0});
    std::vector<std::string> single;
    for (char c : broken)
        single.push_back(std::string(1, c));
    // The uncut result is the reference. No literal says which bytes of a broken subnegotiation
    // reach the door, only that the cuts must agree.
    const std::string whole = feed({broken}).data;
    EXPECT_EQ(whole, feed(single).data);
    // The seventh byte is the third IAC of a run, so the second piece begins with '-': the cut
    // falls inside the very pair that breaks the subnegotiation.
    EXPECT_EQ(whole, feed({broken.substr(0, 7), broken.substr(7)}).data);
}

TEST(telnet_filter, negotiations_are_answered_for_a_door_that_echoes)
{
    // feed() gives each case a filter that has offered nothing yet, so these are answers to the
    // client's first word. Direction matters: the client's WILL NAWS is accepted with DO, while
    // its DO NAWS, which asks the door for a window size, gets WONT.
    const struct {
        std::string in;
        std::string answer;
    } cases[] = {
        {bytes({iac, do_, echo}), bytes({iac, will, echo})},
        {bytes({iac, do_, sga}), bytes({iac, will, sga})},
        {bytes({iac, will, naws}), bytes({iac, do_, naws})}, // the window size is taken
        {bytes({iac, do_, naws}), bytes({iac, wont, naws})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(feed({c.in}).output, c.answer);
    }
}

TEST(telnet_filter, a_0xff_sent_is_doubled_and_nothing_else_changes)
{
    telnet_filter filter;
    using namespace std::string_literals;
    // The s suffix covers the joined literal and counts its length, so the NUL does not end it: 10
    // bytes go in and 11 come out, the 0xFF being the one doubled.
    const std::string text = "a\xff"
                             "b\r\n\x00\x1b[0m"s;
    filter.send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(filter.take_output(),
              "a\xff\xff"
              "b\r\n\x00\x1b[0m"s);
    // A take hands the output over once. feed() and talk() rely on this, or they would count the
    // same bytes again.
    EXPECT_EQ(filter.take_output(), "");
}

namespace {

// A telnet client as libtelnet plays one, with the options it will take.
struct telnet_client {
    // libtelnet keeps the pointer to the options, so the table must outlive the client, as the two
    // at namespace scope do. It also keeps `this` and hands it back to on_event as self.
    explicit telnet_client(const telnet_telopt_t* options)
        : telnet(telnet_init(options, on_event, 0, this))
    {
    }
    ~telnet_client() { telnet_free(telnet); }
    // Events go to the address given at construction, so a copy's events would land in the
    // original, and both destructors would free the same libtelnet state.
    telnet_client(const telnet_client&) = delete;
    telnet_client& operator=(const telnet_client&) = delete;

    static void on_event(telnet_t*, telnet_event_t* event, void* self)
    {
        auto& client = *static_cast<telnet_client*>(self);
        // libtelnet writes to no socket: what it wants sent comes as an event and waits in output.
        // It raises the WILL event only for an offer its options accept, so a refusing client
        // leaves both flags false.
        if (event->type == TELNET_EV_SEND)
            client.output.append(event->data.buffer, event->data.size);
        else if (event->type == TELNET_EV_WILL && event->neg.telopt == echo)
            client.door_echoes = true;
        else if (event->type == TELNET_EV_WILL && event->neg.telopt == sga)
            client.door_suppresses_go_ahead = true;
    }
    void receive(const std::string& wire) { telnet_recv(telnet, wire.data(), wire.size()); }
    std::string take_output()
    {
        std::string out;
        out.swap(output);
        return out;
    }

    telnet_t* telnet;
    std::string output;
    bool door_echoes = false;              // the client stopped echoing for itself
    bool door_suppresses_go_ahead = false; // the client sends each key as it is typed
};

// Everything each side sent while they talk until neither has more to say.
struct conversation {
    std::string from_door, from_client;
    int rounds = 0;
};

// Both sides' bytes are taken before either is delivered, so words can cross as on a real wire,
// and an answer travels in the next round. An offer and its reply make two rounds: the door's two
// WILLs, then the client's two DOs.
conversation talk(telnet_filter& door, telnet_client& client)
{
    conversation c;
    std::string data;
    // The bound of 20 stops two sides that answer each other for ever; the caller's check of
    // rounds then fails instead of the test hanging.
    for (std::string to_client = door.take_output(), to_door = client.take_output();
         (!to_client.empty() || !to_door.empty()) && c.rounds < 20;
         ++c.rounds) {
        c.from_door += to_client;
        c.from_client += to_door;
        client.receive(to_client);
        door.receive(reinterpret_cast<const uint8_t*>(to_door.data()), to_door.size(), data);
        to_client = door.take_output();
        to_door = client.take_output();
    }
    EXPECT_EQ(data, ""); // negotiation is never data
    return c;
}

// Each row holds an option, what the client does itself and what it wants of the door: for ECHO it
// will not echo but lets the door do so. The -1 row ends the table; a table with nothing else
// refuses each offer.
const telnet_telopt_t agreeing_client[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
const telnet_telopt_t refusing_client[] = {{-1, 0, 0}};

} // namespace

TEST(telnet_filter, the_door_offers_character_mode_and_a_client_that_agrees_gets_no_second_word)
{
    telnet_filter door;
    telnet_client client(agreeing_client);
    door.offer_character_mode();
    const conversation c = talk(door, client);
    EXPECT_EQ(c.from_door, bytes({iac, will, echo, iac, will, sga}));
    EXPECT_EQ(c.from_client, bytes({iac, do_, echo, iac, do_, sga}));
    EXPECT_LE(c.rounds, 2);
    EXPECT_TRUE(client.door_echoes);
    EXPECT_TRUE(client.door_suppresses_go_ahead);

    // The client says it again: the door is already there and does not answer.
    std::string data;
    // These are the same six bytes as the client's agreement, but now no offer is waiting for
    // them. Answering would risk two sides confirming each other without end.
    const std::string again = bytes({iac, do_, echo, iac, do_, sga});
    door.receive(reinterpret_cast<const uint8_t*>(again.data()), again.size(), data);
    EXPECT_EQ(door.take_output(), "");
    // Offering again sends nothing either.
    door.offer_character_mode();
    EXPECT_EQ(door.take_output(), "");
}

TEST(telnet_filter, a_client_that_refuses_character_mode_is_left_in_peace)
{
    telnet_filter door;
    telnet_client client(refusing_client);
    door.offer_character_mode();
    const conversation c = talk(door, client);
    EXPECT_EQ(c.from_door, bytes({iac, will, echo, iac, will, sga}));
    EXPECT_EQ(c.from_client, bytes({iac, dont, echo, iac, dont, sga}));
    EXPECT_LE(c.rounds, 2);
    EXPECT_FALSE(client.door_echoes);
    EXPECT_FALSE(client.door_suppresses_go_ahead);
}

TEST(telnet_filter, a_client_that_asks_first_gets_one_answer_and_no_loop)
{
    // The client's DO ECHO reaches the door before the door made its offer, and the
    // client's DO SGA crosses the offer on the wire.
    telnet_filter door;
    telnet_client client(agreeing_client);
    telnet_negotiate(client.telnet, TELNET_DO, TELNET_TELOPT_ECHO);
    std::string first = client.take_output();
    std::string data;
    // The door's WILL ECHO stays queued in the filter until talk() carries it. These first client
    // bytes do not pass through talk(), so the check below puts them before from_client.
    door.receive(reinterpret_cast<const uint8_t*>(first.data()), first.size(), data);
    telnet_negotiate(client.telnet, TELNET_DO, TELNET_TELOPT_SGA);
    // ECHO is already on at the client's request, so the offer adds only WILL SGA. The client
    // takes both WILLs as answers to its own DOs, and the door takes DO SGA as the answer to its
    // offer, so one round settles it.
    door.offer_character_mode();
    const conversation c = talk(door, client);
    EXPECT_EQ(first + c.from_client, bytes({iac, do_, echo, iac, do_, sga}));
    EXPECT_EQ(c.from_door, bytes({iac, will, echo, iac, will, sga}));
    EXPECT_LE(c.rounds, 1);
    EXPECT_TRUE(client.door_echoes);
    EXPECT_TRUE(client.door_suppresses_go_ahead);
}

TEST(telnet_filter, the_terminals_type_and_window_size_are_asked_for_and_kept)
{
    constexpr char ttype = 24, is = 0, send = 1;
    const std::string long_name(60, 'x');
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        std::string asked; // what the filter sent in answer
        std::string type;
        // Each is sent as two bytes, high byte first: 0, 100 is 100. A width of 255 comes as 0,
        // IAC, IAC, and the pair must be undone before the bytes are counted. 0 means no size is
        // known.
        uint16_t columns, rows;
        // True while the type or the size is still awaited; the check does not tell which. A
        // refusal counts as an answer, so "both refused" expects false.
        bool open;
    } cases[] = {
        {"nothing answered yet", {}, "", "", 0, 0, true},
        {"both refused", {bytes({iac, wont, ttype, iac, wont, naws})}, "", "", 0, 0, false},
        {"a type and a size, split",
         {bytes({iac, will, ttype, iac, will, naws, iac, sb, naws, 0, 100}),
          bytes({0, 30, iac, se, iac, sb, ttype, is}) + "xterm-256color" + bytes({iac, se})},
         bytes({iac, sb, ttype, send, iac, se}),
         "xterm-256color",
         100,
         30,
         false},
        {"a width of 255, its IAC doubled",
         {bytes({iac, will, naws, iac, sb, naws, 0, iac, iac, 0, 50, iac, se})},
         "",
         "",
         255,
         50,
         true}, // the type is still to come
        {"a new size after a resize",
         {bytes({iac, will, naws, iac, sb, naws, 0, 80, 0, 24, iac, se}),
          bytes({iac, sb, naws, 0, (char)132, 0, 43, iac, se})},
         "",
         "",
         132,
         43,
         true},
        {"a size of the wrong length is no size",
         {bytes({iac, will, naws, iac, sb, naws, 0, 80, 0, iac, se})},
         "",
         "",
         0,
         0,
         true},
        {"a name too long is cut",
         {bytes({iac, will, ttype, iac, sb, ttype, is}) + long_name + bytes({iac, se})},
         bytes({iac, sb, ttype, send, iac, se}),
         std::string(40, 'x'),
         0,
         0,
         true}, // no size yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        telnet_filter filter;
        filter.ask_terminal();
        // This take also clears away the two questions, so `asked` below holds only what the
        // client's words drew: a SEND after WILL TTYPE, and nothing after WILL NAWS, since the
        // door has already said DO.
        EXPECT_EQ(filter.take_output(), bytes({iac, do_, ttype, iac, do_, naws}));
        std::string data, asked;
        for (const std::string& chunk : c.chunks) {
            filter.receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), data);
            asked += filter.take_output();
        }
        EXPECT_EQ(data, "");
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(filter.terminal().type, c.type);
        EXPECT_EQ(filter.terminal().columns, c.columns);
        EXPECT_EQ(filter.terminal().rows, c.rows);
        EXPECT_EQ(filter.terminal().type_open || filter.terminal().size_open, c.open);
    }
}
