// The sysop's console on Windows: the screen model drawn as cells on a Win32 console screen
// buffer of its own, and the keys typed there as BIOS key words.
//
// On Windows the caller never reaches the console (the line is a socket or a COM port), so
// the console is the sysop's wherever the door has one: it is drawn unless DOOR_CONSOLE=none.
// The door draws on a screen buffer of its own and makes it the active one, so whatever the
// BBS showed in that console is back when the door ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "doorkit/door.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/screen/screen.h"
#include "platform/sysop_console.h"
#include "platform/win32/key_decoder.h"
#include "platform/win32/win32.h"

namespace doorkit {

namespace {

enum class console_state : uint8_t { unsettled, headless, drawn };

constexpr size_t events_per_read = 32; // console input events taken at a time

struct terminal {
    console_state state = console_state::unsettled;
    HANDLE input = INVALID_HANDLE_VALUE;  // CONIN$
    HANDLE own = INVALID_HANDLE_VALUE;    // the door's screen buffer
    HANDLE before = INVALID_HANDLE_VALUE; // the buffer that was active, given back at the end
    DWORD input_mode = 0;                 // the input's mode before ours
    bool stale = true;                    // the console does not show the model as it is
    uint32_t drawn_generation = 0;
    uint32_t bells_rung = 0;
    uint8_t cursor_column = 0, cursor_row = 0;
    COORD size{screen_columns, screen_rows}; // the console's window, and the door's buffer
    bool refit = true;                       // the window's size is to be read again
    int64_t last_draw_ms = 0;
    int64_t keys_looked_ms = 0; // when the busy door's polls last looked for keys
    console_key_queue keys;
};

terminal term;

// The door's buffer takes the size of `window`'s window and is blanked: like a terminal, the
// console keeps the size the sysop gave it, with nothing to scroll.
void fit_to(HANDLE window)
{
    term.refit = false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(window, &info)) {
        const auto columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        const auto rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        // A window is moved to the buffer's corner first, and a buffer never smaller than it.
        SMALL_RECT corner{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
        SetConsoleWindowInfo(term.own, TRUE, &corner);
        SetConsoleScreenBufferSize(term.own, COORD{columns, rows});
        term.size = COORD{columns, rows};
    }
    const auto cells = static_cast<DWORD>(term.size.X) * static_cast<DWORD>(term.size.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(term.own, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(term.own, door_colour::light_grey, cells, COORD{0, 0}, &done);
}

void draw_too_narrow()
{
    char text[80];
    const int length = console_too_narrow(text, sizeof text, term.size.X);
    const auto shown = static_cast<SHORT>(length < term.size.X ? length : term.size.X);
    DWORD done = 0;
    WriteConsoleOutputCharacterA(term.own, text, static_cast<DWORD>(shown), COORD{0, 0}, &done);
    SetConsoleCursorPosition(term.own,
                             COORD{static_cast<SHORT>(shown < term.size.X ? shown : 0), 0});
}

void draw_now()
{
    if (term.refit)
        fit_to(term.own);
    const screen_model& model = console_screen();
    for (; term.bells_rung != model.bells; ++term.bells_rung)
        MessageBeep(MB_OK);
    term.drawn_generation = model.generation;
    term.cursor_column = model.column;
    term.cursor_row = model.row;
    term.stale = false;
    term.last_draw_ms = monotonic_ms();
    if (term.size.X < screen_columns) {
        draw_too_narrow();
        return;
    }
    const int hidden = console_hidden_rows(term.size.Y);
    const int rows = screen_rows - hidden < term.size.Y ? screen_rows - hidden : term.size.Y;
    static CHAR_INFO cells[screen_rows * screen_columns];
    for (int row = hidden; row < hidden + rows; ++row)
        for (int column = 0; column < screen_columns; ++column) {
            const screen_cell& cell = model.cells[row][column];
            CHAR_INFO& out = cells[row * screen_columns + column];
            out.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(cell.character));
            // The console's attribute bits are the PC's: blue 1, green 2, red 4, bright 8,
            // the same four for the background above them. Bit 7 is a bright background
            // here, as on a PC with blink turned off: a console cannot blink.
            out.Attributes = cell.attribute;
        }
    SMALL_RECT area{0, 0, screen_columns - 1, static_cast<SHORT>(rows - 1)};
    WriteConsoleOutputW(term.own,
                        cells,
                        COORD{screen_columns, screen_rows},
                        COORD{0, static_cast<SHORT>(hidden)},
                        &area);
    // A cursor in a row not shown waits on the last cell drawn, where the POSIX terminal's
    // does.
    const bool shown = model.row > hidden;
    SetConsoleCursorPosition(
        term.own,
        COORD{static_cast<SHORT>(shown ? model.column - 1 : screen_columns - 1),
              static_cast<SHORT>(shown ? model.row - 1 - hidden : rows - 1)});
}

bool model_changed()
{
    const screen_model& model = console_screen();
    return term.stale || model.generation != term.drawn_generation ||
           model.bells != term.bells_rung || model.column != term.cursor_column ||
           model.row != term.cursor_row;
}

void stop_drawing()
{
    if (term.before != INVALID_HANDLE_VALUE)
        SetConsoleActiveScreenBuffer(term.before);
    if (term.own != INVALID_HANDLE_VALUE)
        CloseHandle(term.own);
    if (term.input != INVALID_HANDLE_VALUE) {
        SetConsoleMode(term.input, term.input_mode);
        CloseHandle(term.input);
    }
    term.own = term.before = term.input = INVALID_HANDLE_VALUE;
    term.keys.clear();
    term.state = console_state::headless;
}

bool start_drawing()
{
    term.input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    term.before = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (term.input == INVALID_HANDLE_VALUE || term.before == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(term.input, &term.input_mode)) {
        stop_drawing();
        return false;
    }
    term.own = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (term.own == INVALID_HANDLE_VALUE) {
        stop_drawing();
        return false;
    }
    fit_to(term.before);
    SetConsoleActiveScreenBuffer(term.own);
    // Every key is the door's, Ctrl-C too (the sysop has the hang-up hotkey); no echo, no
    // line editing, no mouse.
    SetConsoleMode(term.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    term.state = console_state::drawn;
    term.stale = true;
    draw_now();
    return true;
}

// Takes every event the console holds now, without waiting: keys are queued, a change of
// the window's size redraws, the rest is dropped so that the input's handle is quiet again.
void read_keys()
{
    if (term.state != console_state::drawn)
        return;
    while (!term.keys.full()) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(term.input, &waiting) || waiting == 0)
            return;
        INPUT_RECORD events[events_per_read];
        DWORD n = 0;
        if (!ReadConsoleInputW(term.input, events, events_per_read, &n))
            return;
        for (DWORD i = 0; i < n; ++i) {
            if (events[i].EventType == WINDOW_BUFFER_SIZE_EVENT)
                term.refit = term.stale = true;
            if (events[i].EventType != KEY_EVENT)
                continue;
            const uint16_t key = key_of_event(events[i].Event.KeyEvent);
            for (WORD r = 0; key != 0 && r < events[i].Event.KeyEvent.wRepeatCount &&
                             !term.keys.full();
                 ++r)
                term.keys.push(key);
        }
    }
}

int draw_due_ms(int64_t now_ms)
{
    return console_draw_due_ms(term.state == console_state::drawn && model_changed(),
                               term.last_draw_ms, now_ms);
}

void draw_if_due(int64_t now_ms)
{
    if (draw_due_ms(now_ms) == 0)
        draw_now();
}

} // namespace

void terminal_settle()
{
    if (term.state != console_state::unsettled)
        return;
    term.state = console_state::headless;
    const char* choice = std::getenv("DOOR_CONSOLE");
    if (choice == nullptr || std::strcmp(choice, "none") != 0)
        start_drawing();
}

bool terminal_drawn() { return term.state == console_state::drawn; }

int terminal_draw_ms() { return draw_due_ms(monotonic_ms()); }

void terminal_draw() { draw_if_due(monotonic_ms()); }

HANDLE terminal_wait_handle()
{
    return term.state == console_state::drawn && !term.keys.full()
               ? term.input
               : nullptr;
}

void terminal_after_wait() { read_keys(); }

bool terminal_key_ready() { return term.state == console_state::drawn && term.keys.count > 0; }

void terminal_suspend()
{
    if (term.state != console_state::drawn)
        return;
    // The shell gets the console as the BBS left it, with line editing and echo.
    SetConsoleActiveScreenBuffer(term.before);
    SetConsoleMode(term.input, term.input_mode);
}

void terminal_resume()
{
    if (term.state != console_state::drawn)
        return;
    FlushConsoleInputBuffer(term.input);
    SetConsoleMode(term.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    // The sysop may have resized the window in the shell; its size events are gone.
    fit_to(term.before);
    SetConsoleActiveScreenBuffer(term.own);
    term.keys.clear();
    term.stale = true;
    draw_now();
}

void terminal_close()
{
    if (term.state == console_state::drawn)
        stop_drawing();
}

bool console_take_note(char*, size_t)
{
    terminal_settle();
    return false;
}

// --- the console operations that come from the platform ---

uint16_t console_key_waiting()
{
    terminal_settle();
    if (term.state == console_state::drawn) {
        const int64_t now = monotonic_ms();
        draw_if_due(now);
        // The tick count moves in steps of 10 to 16 ms: a busy door looks at each step.
        if (now != term.keys_looked_ms) {
            term.keys_looked_ms = now;
            read_keys();
        }
    }
    return term.keys.front();
}

uint16_t console_take_key()
{
    terminal_settle();
    read_keys();
    return term.keys.take();
}

void console_sysop_text(const char* text)
{
    if (term.state == console_state::drawn) {
        screen_model& model = console_screen();
        for (; *text != '\0'; ++text) {
            // DOS wrote its standard output in text mode: a line feed began a new line.
            if (*text == '\n')
                screen_put_char(model, '\r');
            screen_put_char(model, static_cast<uint8_t>(*text));
        }
        return;
    }
    // The line is never standard output on Windows: the BBS passes a socket or a COM port.
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace doorkit
