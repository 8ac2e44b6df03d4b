// The supervisor: one poll, run from inside every kit input and output call.
#pragma once
#include <cstdint>

constexpr int kernel_message_size = 80; // the formatted time warning

extern uint8_t kernel_busy;          // a poll runs; a nested poll returns at once
extern uint8_t idle_warned;          // the inactivity warning was given since the last key
extern uint32_t last_activity_tick;  // tick marks: the last key from either side,
extern uint32_t last_minute_tick;    // the last minute charged,
extern uint32_t last_status_tick;    // the last status line refresh
extern uint8_t status_was_on;        // status_line as the previous poll left it
extern uint8_t help_page_shown;      // the status line shows the help page
extern uint8_t chat_active;          // sysop chat runs
extern uint8_t last_key_local;       // the last byte into the ring came from the local keyboard
extern uint8_t caller_after_cr;      // the caller's last byte was a CR
extern char kernel_message[kernel_message_size];

// Runs one poll.
void door_kernel();
// Puts a byte into the input ring; a full ring drops it.
void door_push_key(uint8_t byte);
// Blocks until input arrives or the next poll has something to do on its own (a warning, a
// timeout, a minute to charge, a status refresh), so that a waiting door uses no CPU.
void door_kernel_wait();
