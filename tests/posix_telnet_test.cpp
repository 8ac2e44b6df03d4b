// The telnet filter against a telnet client as libtelnet plays one: the door's offer of
// character mode, and what comes of it.
#include <gtest/gtest.h>

#include <string>

#include <libtelnet.h>

#include "platform/telnet_filter.h"

using namespace doorkit;

namespace {

constexpr char iac = '\xff';
constexpr char will = '\xfb', do_ = '\xfd', dont = '\xfe';
constexpr char echo = 1, sga = 3;

std::string bytes(std::initializer_list<char> list) { return std::string(list); }

} // namespace

namespace {

// A telnet client as libtelnet plays one, with the options it will take.
struct telnet_client {
    explicit telnet_client(const telnet_telopt_t* options)
        : telnet(telnet_init(options, on_event, 0, this))
    {
    }
    ~telnet_client() { telnet_free(telnet); }
    telnet_client(const telnet_client&) = delete;
    telnet_client& operator=(const telnet_client&) = delete;

    static void on_event(telnet_t*, telnet_event_t* event, void* self)
    {
        auto& client = *static_cast<telnet_client*>(self);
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

conversation talk(telnet_filter& door, telnet_client& client)
{
    conversation c;
    std::string data;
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
    door.receive(reinterpret_cast<const uint8_t*>(first.data()), first.size(), data);
    telnet_negotiate(client.telnet, TELNET_DO, TELNET_TELOPT_SGA);
    door.offer_character_mode();
    const conversation c = talk(door, client);
    EXPECT_EQ(first + c.from_client, bytes({iac, do_, echo, iac, do_, sga}));
    EXPECT_EQ(c.from_door, bytes({iac, will, echo, iac, will, sga}));
    EXPECT_LE(c.rounds, 1);
    EXPECT_TRUE(client.door_echoes);
    EXPECT_TRUE(client.door_suppresses_go_ahead);
}

