// A fresh simulated machine and kit for every test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "kit/session/door_session.h"
#include "kit/session/kit_reset.h"
#include "platform/console.h"
#include "platform/screen/screen.h"
#include "platform/sim/sim.h"

using namespace doorkit;

class kit_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_reset();
        door_kit_reset();
    }

    // A session as start-up leaves it, without reading any file: an hour left, the door's
    // window in rows 1 to 23 and, for a nonzero baud rate, the line on COM2.
    static void begin_session(uint16_t baud_rate, bool ansi = false, bool avatar = false)
    {
        door_session.time_left = 60;
        door_session.status_minutes = 60;
        door_session.inactivity_timeout = 200;
        door_session.remote_keyboard = 1;
        door_session.baud_rate = baud_rate;
        door_session.port = 1;
        door_session.ansi = ansi;
        door_session.avatar = avatar;
        door_session.user_attributes = 6;
        kit.door_started = 1;
        console_set_window(1, 1, 80, 23);
    }

    static std::string row_text(int row, int column = 1, int count = screen_columns)
    {
        char text[screen_columns + 1];
        screen_row_text(console_screen(), row, column, count, text);
        return text;
    }

    static const screen_cell& cell(int column, int row)
    {
        return console_screen().cells[row - 1][column - 1];
    }
};
