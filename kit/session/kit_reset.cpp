#include "kit/session/kit_reset.h"

#include <cstring>

#include "kit/io/door_input.h"
#include "kit/io/door_output.h"
#include "kit/session/door_log.h"
#include "kit/session/door_session.h"
#include "kit/supervisor/door_kernel.h"

void door_kit_reset()
{
    door_session = door_session_record{};
    door_started = 0;
    std::memset(info_line, 0, sizeof info_line);
    std::memset(exitinfo_image, 0, sizeof exitinfo_image);
    std::memset(exitinfo_ext_image, 0, sizeof exitinfo_ext_image);
    chain_flag_12 = 0;
    chain_flag_13 = 0;
    speed_unreadable = 0;
    doorkit::log_reset();

    current_colour = no_colour;
    std::memset(printf_buffer, 0, sizeof printf_buffer);
    std::memset(colour_sequence, 0, sizeof colour_sequence);
    ansi_started = 0;
    line_full = 0;
    line_given_up = 0;

    std::memset(input_ring, 0, sizeof input_ring);
    input_write = 0;
    input_read = 0;
    input_length = 0;

    kernel_busy = 0;
    idle_warned = 0;
    last_activity_tick = 0;
    last_minute_tick = 0;
    last_status_tick = 0;
    status_was_on = 0;
    help_page_shown = 0;
    chat_active = 0;
    last_key_local = 0;
    caller_after_cr = 0;
    std::memset(kernel_message, 0, sizeof kernel_message);
}
