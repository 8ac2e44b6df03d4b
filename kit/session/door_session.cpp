/*
 * Defines storage shared across the session; static duration zeroes these plain globals before any
 * code runs.
 */
#include "kit/session/door_session.h"

door_session_record door_session;

uint8_t door_started;
char info_line[info_line_size];
uint8_t exitinfo_image[exitinfo_record_size];
uint8_t exitinfo_ext_image[exitinfo_extension_size];
int16_t chain_flag_12;
int16_t chain_flag_13;
uint8_t speed_unreadable;
