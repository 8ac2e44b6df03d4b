// The "more" prompt of a long text: a page of the caller's own length at a time.
#include <cstring>

#include "doorkit/door.h"
#include "kit/io/door_output.h"
#include "kit/session/door_session.h"

using namespace doorkit;

namespace doorkit {

namespace {

const char text_more[] = "More: Enter goes on, N stops, C goes on without asking";

// The lines of a page: the caller's screen, less the prompt's row.
int page_lines() { return door_session.screen_length > 2 ? door_session.screen_length - 1 : 1; }

// The prompt's row blanked and the cursor back at its start, on every kind of terminal.
void take_prompt_away()
{
    char blanks[sizeof text_more + 1];
    blanks[0] = '\r';
    std::memset(blanks + 1, ' ', sizeof text_more - 1);
    blanks[sizeof text_more] = '\r';
    door_send(blanks, sizeof blanks, true);
}

} // namespace

} // namespace doorkit

void door_more_start()
{
    kit.more_lines = 0;
    kit.more_nonstop = 0;
}

door_more_result door_more()
{
    if (kit.more_nonstop || ++kit.more_lines < page_lines())
        return door_more_result::go_on;
    door_send_string(text_more);
    for (;;) {
        // A key at a time: a cursor key's sequence holds letters that are answers.
        const uint16_t key = door_read_key();
        if (key == 0)
            return door_more_result::stop; // no key can come
        switch (door_key::character(key)) {
        case '\r':
        case ' ':
        case 'y':
        case 'Y':
            take_prompt_away();
            kit.more_lines = 0;
            return door_more_result::go_on;
        case 'c':
        case 'C':
            take_prompt_away();
            kit.more_nonstop = 1;
            return door_more_result::go_on;
        case 'n':
        case 'N':
        case 'q':
        case 'Q':
        case 's':
        case 'S':
            take_prompt_away();
            door_more_start();
            return door_more_result::stop;
        default:
            break;
        }
    }
}
