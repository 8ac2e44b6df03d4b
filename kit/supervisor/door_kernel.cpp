#include "kit/supervisor/door_kernel.h"

uint8_t kernel_busy;
uint8_t idle_warned;
uint32_t last_activity_tick;
uint32_t last_minute_tick;
uint32_t last_status_tick;
uint8_t status_was_on;
uint8_t help_page_shown;
uint8_t chat_active;
uint8_t last_key_local;
char kernel_message[kernel_message_size];

void door_kernel()
{
    if (kernel_busy)
        return;
    kernel_busy = 1;
    kernel_busy = 0;
}
